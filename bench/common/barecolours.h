#pragma once

#include "colorizer/colorscan.h"
#include "document/charformat.h"
#include "document/scriptdocument.h"

#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>
#include <vector>

// The character-format baseline: token colours merged run by run into a bare
// QPlainTextEdit, as colours were kept before they moved beside the text.
namespace zarnbench {

// The runs Colorize All lays over the whole CR LF text, the reset run first,
// so every character gets a colour: `slotColour(slot)` for each slot.
template <typename SlotColour>
std::vector<zarn::ColorSpan> tokenRuns(const QString& text, SlotColour&& slotColour)
{
    using namespace zarn::colorizer;
    const int length = int(text.size());
    const auto runs = scan(text, 1, length, u"/");
    std::vector<zarn::ColorSpan> spans;
    spans.reserve(runs.size() + 1);
    auto add = [&](const ColorRun& r) { spans.push_back({ r.start, r.length, slotColour(int(r.slot)) }); };
    add(resetRun(length, 1, length));
    for (const auto& r : runs)
        add(r);
    return spans;
}

// The same with one grey per slot.
inline std::vector<zarn::ColorSpan> tokenRuns(const QString& text)
{
    return tokenRuns(text, [](int slot) { return zarn::ColorValue(slot * 0x202020); });
}

// A bare widget's position of an offset of the CR LF text, which holds one
// character per break. Walks from the previous answer, so runs in order cost
// the text once and no table of the text's size is held.
class BareWalker {
public:
    explicit BareWalker(const QString& text)
        : m_text(text)
    {
    }
    int position(int offset)
    {
        for (; m_at < offset; ++m_at)
            m_breaks += m_text[m_at] == QLatin1Char('\n');
        for (; m_at > offset; --m_at)
            m_breaks -= m_text[m_at - 1] == QLatin1Char('\n');
        return offset - m_breaks;
    }

private:
    const QString& m_text;
    int m_at = 0;
    int m_breaks = 0; // '\n' before m_at
};

// The runs, in offsets of `text`, merged one by one into a bare widget's
// document holding it, in one edit block.
inline void mergeLoop(QTextDocument* doc, const std::vector<zarn::ColorSpan>& spans, const QString& text)
{
    BareWalker starts(text), ends(text);
    QTextCursor c(doc);
    c.beginEditBlock();
    for (const auto& span : spans) {
        QTextCharFormat f;
        f.setForeground(zarn::toQColor(span.color));
        c.setPosition(starts.position(span.start));
        c.setPosition(ends.position(span.start + span.length), QTextCursor::KeepAnchor);
        c.mergeCharFormat(f);
    }
    c.endEditBlock();
}

// The bare widget given the CR LF text (setPlainText takes CR LF as one
// break) and its token colours.
inline void colourBare(QPlainTextEdit& w, const QString& text)
{
    w.setPlainText(text);
    mergeLoop(w.document(), tokenRuns(text), text);
}

} // namespace zarnbench
