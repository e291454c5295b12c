#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <initializer_list>

namespace zarn {

// How a plain-text file was stored, so it can be saved back the same way.
// UTF-16 and UTF-32 are only ever told by their BOM, so they always have one.
struct PlainTextFormat {
    enum class Encoding { Utf8, Cp1252, Utf16Le, Utf16Be, Utf32Le, Utf32Be };
    enum class LineBreak { CrLf, Lf, Cr };
    Encoding encoding = Encoding::Utf8;
    bool bom = false;
    LineBreak lineBreak = LineBreak::CrLf;

    bool operator==(const PlainTextFormat&) const = default;
};

// UTF-16 or UTF-32 (either byte order) after their BOM, invalid sequences
// replaced by U+FFFD; else UTF-8 when the bytes are valid UTF-8 (a BOM is
// dropped and remembered), otherwise Windows-1252. Every CR LF, lone CR and
// lone LF becomes one '\n'; the format records the style of the first break.
QString decodePlainText(const QByteArray& bytes, PlainTextFormat* format);

// Text with '\n' breaks written in the format's encoding and break style.
// Where the bytes would not read back as the same text (a Windows-1252 text
// that no longer fits, or one that would begin like a UTF-16 or UTF-32 BOM;
// a UTF-16 LE text that would begin like a UTF-32 LE BOM) it switches to
// UTF-8 and says so by updating *format, so nothing is lost.
QByteArray encodePlainText(const QString& text, PlainTextFormat* format);

// Every CR LF, lone CR and lone LF as one '\n', in one pass.
QString normalizeBreaks(const QString& text);

// Every CR LF, lone CR and lone LF as CR LF: withCrLf of normalizeBreaks,
// but done in place when `text` is not shared, so a large text costs no copy.
QString crLfBreaks(QString text);

// The pieces joined, each `separator` written as CR LF, in one pass.
QString withCrLf(std::initializer_list<QStringView> pieces, QChar separator = u'\n');

// Text files the program reads itself (settings, help), decoded as
// decodePlainText decodes. Line breaks are left as they are.
QString decodeTextFile(const QByteArray& bytes);

} // namespace zarn
