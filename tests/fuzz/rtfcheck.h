#pragma once

#include "document/rtfcodec.h"

#include <QByteArray>
#include <QStringList>
#include <string>

namespace zarnfuzz {

// Runs as "{attributes}text" with c=RRGGBB, f=font, s=points, b, i, u.
inline std::string describeRtf(const zarn::RichDocument& doc)
{
    std::string out;
    for (const zarn::RichRun& r : doc.runs) {
        const zarn::RichFormat& f = r.format;
        QStringList attrs;
        if (f.color)
            attrs << QString::asprintf(
                "c=%02x%02x%02x", zarn::redOf(*f.color), zarn::greenOf(*f.color), zarn::blueOf(*f.color));
        if (!f.fontName.isEmpty())
            attrs << "f=" + f.fontName;
        if (f.pointSize > 0)
            attrs << "s=" + QString::number(f.pointSize);
        if (f.bold)
            attrs << "b";
        if (f.italic)
            attrs << "i";
        if (f.underline)
            attrs << "u";
        out += (u'{' + attrs.join(',') + u'}' + doc.text.mid(r.start, r.length)).toStdString();
    }
    return out;
}

// Empty when what the reader makes of `input` keeps its promises: a refusal
// says why; output no larger than the input, the same text when read
// without formatting, runs that tile the text with no two equal neighbours,
// sizes in half points, and a write that reads back equal using only 7-bit
// bytes. Otherwise the first broken promise.
inline std::string checkRtf(const QByteArray& input)
{
    QString error;
    const auto doc = zarn::rtf::read(input, &error);
    if (!doc)
        return error.isEmpty() ? "refused without a reason" : std::string();
    const auto text = zarn::rtf::readText(input);
    if (!text || *text != doc->text)
        return "text alone differs from the document's";
    if (doc->text.size() > input.size())
        return "text longer than the input";
    int at = 0;
    for (size_t i = 0; i < doc->runs.size(); ++i) {
        const zarn::RichRun& r = doc->runs[i];
        if (r.start != at || r.length <= 0)
            return "runs do not tile the text at " + std::to_string(at);
        if (i > 0 && doc->runs[i - 1].format == r.format)
            return "equal neighbouring runs at " + std::to_string(at);
        const double half = r.format.pointSize * 2;
        if (r.format.pointSize < 0 || half != double(int(half)))
            return "size not in half points";
        at += r.length;
    }
    if (at != doc->text.size())
        return "runs do not cover the text";

    const QByteArray written = zarn::rtf::write(*doc, zarn::RichFormat {});
    for (char c : written) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return "8-bit byte written";
    }
    const auto again = zarn::rtf::read(written);
    if (!again)
        return "own output refused";
    if (again->text != doc->text)
        return "text changed on the round trip";
    if (again->runs != doc->runs)
        return "formatting changed on the round trip";
    return {};
}

} // namespace zarnfuzz
