#include "partnerhighlight.h"

#include "document/charformat.h"
#include "document/scriptdocument.h"
#include "platform/richsurface.h"

#include <QTextEdit>
#include <algorithm>
#include <utility>

namespace zarn::bracers {

namespace {

// Marks the extra selections this object owns, so the view's others are kept.
constexpr int kOwnSelection = QTextFormat::UserProperty + 0x5b0;
// How far a tint stands from the background, per channel.
constexpr int kShift = 48;

constexpr bool isDark(ColorValue c)
{
    return 299 * redOf(c) + 587 * greenOf(c) + 114 * blueOf(c) < 128 * 1000;
}

constexpr ColorValue shifted(ColorValue c, int dr, int dg, int db)
{
    return colorValue(std::clamp(redOf(c) + dr, 0, 255), std::clamp(greenOf(c) + dg, 0, 255),
        std::clamp(blueOf(c) + db, 0, 255));
}

// The character at `position` of the text, in the view: it starts after a
// soft break before it and ends before one after it.
QTextEdit::ExtraSelection tinted(const ScriptDocument& doc, int position, ColorValue tint)
{
    QTextEdit::ExtraSelection s;
    s.cursor = QTextCursor(doc.textDocument());
    s.cursor.setPosition(doc.viewPosition(position, OffsetMap::Inside::After));
    s.cursor.setPosition(doc.viewPosition(position + 1), QTextCursor::KeepAnchor);
    s.format.setBackground(toQColor(tint));
    s.format.setProperty(kOwnSelection, true);
    return s;
}

} // namespace

PartnerHighlight::PartnerHighlight(RichSurface& view, QObject* parent)
    : QObject(parent)
    , m_view(view)
    , m_viewAlive(&view)
{
    m_pending.setSingleShot(true);
    m_pending.setInterval(0);
    connect(&m_pending, &QTimer::timeout, this, &PartnerHighlight::rescan);
    connect(&view, &QPlainTextEdit::cursorPositionChanged, this, &PartnerHighlight::schedule);
    // A deletion after the caret changes the partner without moving the caret.
    connect(&view.script(), &ScriptDocument::changed, this, [this](const DocumentChange&) {
        m_edited = true;
        schedule();
    });
}

PartnerHighlight::~PartnerHighlight()
{
    if (m_viewAlive)
        show({});
}

void PartnerHighlight::setEnabled(bool on)
{
    m_enabled = on;
    if (on) {
        schedule();
    } else {
        m_pending.stop();
        show({});
    }
}

void PartnerHighlight::setBackground(ColorValue background)
{
    if (background == m_background)
        return;
    m_background = background;
    const PartnerScan current = m_shown;
    m_shown = {};
    show(current);
}

ColorValue PartnerHighlight::pairTint(ColorValue background)
{
    const int d = isDark(background) ? kShift : -kShift;
    return shifted(background, d, d, d);
}

ColorValue PartnerHighlight::warningTint(ColorValue background)
{
    // Towards red: green and blue give way on a light scheme; on a dark one
    // red rises, and what it has no room for goes to green (towards orange),
    // so a red background still gets a tint of its own.
    if (isDark(background)) {
        const int red = std::min(2 * kShift, 255 - redOf(background));
        return shifted(background, red, 2 * kShift - red, 0);
    }
    return shifted(background, 0, -2 * kShift, -2 * kShift);
}

void PartnerHighlight::flush()
{
    if (!m_pending.isActive())
        return;
    m_pending.stop();
    rescan();
}

void PartnerHighlight::schedule()
{
    if (m_enabled && !m_pending.isActive())
        m_pending.start();
}

void PartnerHighlight::rescan()
{
    // An edit moves the tinted cursors with the text, so a scan that finds
    // the same offsets may still need them put back.
    if (std::exchange(m_edited, false))
        m_shown = { PartnerScan::Kind::None, -2, -2 };
    // The text is read in its two pieces, as the document holds it: closing
    // the gap would move everything after the edit point at every key.
    const ScriptDocument& doc = m_view.script();
    const auto [front, back] = doc.rawPieces();
    show(scanPartner(front, back, doc.rawPosition(m_view.textCursor().position())));
    emit scanned();
}

void PartnerHighlight::show(const PartnerScan& scan)
{
    if (scan == m_shown)
        return;
    QList<QTextEdit::ExtraSelection> selections = m_view.extraSelections();
    const auto own = [](const QTextEdit::ExtraSelection& s) { return s.format.hasProperty(kOwnSelection); };
    const bool hadOwn = std::any_of(selections.cbegin(), selections.cend(), own);
    selections.removeIf(own);
    const ScriptDocument& doc = m_view.script();
    if (scan.kind == PartnerScan::Kind::Pair) {
        const ColorValue tint = pairTint(m_background);
        selections.append(tinted(doc, scan.bracer, tint));
        selections.append(tinted(doc, scan.partner, tint));
    } else if (scan.kind == PartnerScan::Kind::Unmatched) {
        selections.append(tinted(doc, scan.bracer, warningTint(m_background)));
    }
    if (hadOwn || scan.kind != PartnerScan::Kind::None)
        m_view.setExtraSelections(selections);
    m_shown = scan;
}

} // namespace zarn::bracers
