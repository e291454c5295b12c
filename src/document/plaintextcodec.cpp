#include "plaintextcodec.h"

#include "codepage.h"

#include <QStringDecoder>
#include <algorithm>
#include <cstring>

namespace zarn {

namespace {

constexpr char kBom[] = "\xEF\xBB\xBF";
constexpr qsizetype kBomSize = 3;

bool startsWithBom(const QByteArray& bytes)
{
    return bytes.startsWith(QByteArrayView(kBom, kBomSize));
}

PlainTextFormat::LineBreak firstBreakStyle(const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\n')
            return PlainTextFormat::LineBreak::Lf;
        if (text[i] == u'\r') {
            const bool pair = i + 1 < text.size() && text[i + 1] == u'\n';
            return pair ? PlainTextFormat::LineBreak::CrLf : PlainTextFormat::LineBreak::Cr;
        }
    }
    return PlainTextFormat::LineBreak::CrLf;
}

// Decoded text: UTF-8 (BOM dropped) when valid, else Windows-1252.
QString decodeBytes(const QByteArray& bytes, PlainTextFormat& format)
{
    const bool bom = startsWithBom(bytes);
    const QByteArrayView body = QByteArrayView(bytes).sliced(bom ? kBomSize : 0);
    if (codepage::isValidUtf8(body)) {
        format.encoding = PlainTextFormat::Encoding::Utf8;
        format.bom = bom;
        // fromUtf8 would drop a second BOM too; only the first is the mark.
        QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
        return utf8(body);
    }
    // A BOM before invalid UTF-8 stays as bytes, so saving gives them back.
    format.encoding = PlainTextFormat::Encoding::Cp1252;
    format.bom = false;
    return codepage::decodeCp1252(bytes);
}

} // namespace

QString decodePlainText(const QByteArray& bytes, PlainTextFormat* format)
{
    PlainTextFormat f;
    QString text = decodeBytes(bytes, f);
    f.lineBreak = firstBreakStyle(text);
    text = normalizeBreaks(text);
    if (format)
        *format = f;
    return text;
}

QByteArray encodePlainText(const QString& text, PlainTextFormat* format)
{
    PlainTextFormat f = format ? *format : PlainTextFormat {};
    if (f.encoding == PlainTextFormat::Encoding::Cp1252 && !codepage::fitsCp1252(text)) {
        f.encoding = PlainTextFormat::Encoding::Utf8;
        f.bom = false;
    }
    QByteArray out;
    if (f.encoding == PlainTextFormat::Encoding::Cp1252) {
        out = codepage::encodeCp1252(text);
    } else {
        out = text.toUtf8();
        if (f.bom)
            out.prepend(kBom, kBomSize);
    }
    // '\n' is one byte in both encodings and never inside a UTF-8 sequence.
    switch (f.lineBreak) {
    case PlainTextFormat::LineBreak::CrLf:
        out.replace('\n', QByteArrayView("\r\n"));
        break;
    case PlainTextFormat::LineBreak::Cr:
        out.replace('\n', '\r');
        break;
    case PlainTextFormat::LineBreak::Lf:
        break;
    }
    if (format)
        *format = f;
    return out;
}

QString normalizeBreaks(const QString& s)
{
    if (!s.contains(u'\r'))
        return s;
    QString out(s.size(), Qt::Uninitialized);
    QChar* d = out.data();
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c == u'\r') {
            *d++ = u'\n';
            if (i + 1 < s.size() && s[i + 1] == u'\n')
                ++i;
        } else {
            *d++ = c;
        }
    }
    out.truncate(d - out.data());
    return out;
}

QString withCrLf(std::initializer_list<QStringView> pieces, QChar separator)
{
    qsizetype size = 0;
    for (QStringView piece : pieces)
        size += piece.size() + piece.count(separator);
    QString out(size, Qt::Uninitialized);
    char16_t* d = reinterpret_cast<char16_t*>(out.data());
    for (QStringView piece : pieces) {
        const char16_t* p = piece.utf16();
        const char16_t* const end = p + piece.size();
        while (p < end) {
            const char16_t* stop = std::find(p, end, char16_t(separator.unicode()));
            std::memcpy(d, p, size_t(stop - p) * sizeof(char16_t));
            d += stop - p;
            if (stop == end)
                break;
            *d++ = u'\r';
            *d++ = u'\n';
            p = stop + 1;
        }
    }
    return out;
}

QString decodeTextFile(const QByteArray& bytes)
{
    PlainTextFormat f;
    return decodeBytes(bytes, f);
}

} // namespace zarn
