#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <initializer_list>

namespace zarn {

// How a plain-text file was stored, so it can be saved back the same way.
struct PlainTextFormat {
    enum class Encoding { Utf8, Cp1252 };
    enum class LineBreak { CrLf, Lf, Cr };
    Encoding encoding = Encoding::Utf8;
    bool bom = false;
    LineBreak lineBreak = LineBreak::CrLf;

    bool operator==(const PlainTextFormat&) const = default;
};

// UTF-8 when the bytes are valid UTF-8 (a BOM is dropped and remembered),
// otherwise Windows-1252. Every CR LF, lone CR and lone LF becomes one '\n';
// the format records the style of the first break.
QString decodePlainText(const QByteArray& bytes, PlainTextFormat* format);

// Text with '\n' breaks written in the format's encoding and break style.
// A Windows-1252 format whose text no longer fits switches to UTF-8 (no BOM)
// and says so by updating *format, so nothing is lost.
QByteArray encodePlainText(const QString& text, PlainTextFormat* format);

// Every CR LF, lone CR and lone LF as one '\n', in one pass.
QString normalizeBreaks(const QString& text);

// The pieces joined, each `separator` written as CR LF, in one pass.
QString withCrLf(std::initializer_list<QStringView> pieces, QChar separator = u'\n');

// Text files the program reads itself (settings, help): UTF-8 when valid,
// else Windows-1252. Line breaks are left as they are.
QString decodeTextFile(const QByteArray& bytes);

} // namespace zarn
