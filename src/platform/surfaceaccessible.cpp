/*
 * Lets assistive tools read, select and edit a RichSurface, translating between two position
 * systems: positions of the script's text, which the tools use, and view positions in the
 * QTextDocument, which count soft breaks too. Offsets coming in become cursors through moveTo,
 * cursorAt and rangeCursor, and cursor positions go back out through positionOf. Text units are
 * found by Qt in the view and then widened where a line runs over several blocks. Nothing is
 * cached between calls: each answer comes from the surface's present cursor, document and layout.
 * Edits go through document cursors and are dropped while the view is read-only.
 */
#include "platform/surfaceaccessible.h"

#include "document/scriptdocument.h"
#include "platform/richsurface.h"

#include <QFontMetrics>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <algorithm>
#include <utility>

namespace zarn {

namespace {

// Goes by the object and not by the class name, so a subclass of RichSurface gets this interface
// too.
QAccessibleInterface* surfaceFactory(const QString& /*className*/, QObject* object)
{
    // The accessibility cache owns what a factory returns.
    if (auto* surface = qobject_cast<RichSurface*>(object))
        return new SurfaceAccessible(surface);
    // Null lets Qt go on to its other factories for this object.
    return nullptr;
}

using Inside = OffsetMap::Inside;

QString escapedFamily(QString family)
{
    // The backslash has to come first: "A:B" becomes "A\:B", but with the backslash last, the one
    // just added would be doubled as well.
    for (const QChar special : { u'\\', u':', u',', u'=', u';', u'"' })
        family.replace(special, QStringLiteral("\\") + special);
    return family;
}

// Gives an empty name for no underline and for styles not listed; attributes() then leaves out
// both underline attributes.
QString underlineStyleName(QTextCharFormat::UnderlineStyle style)
{
    switch (style) {
    case QTextCharFormat::SingleUnderline:
        return QStringLiteral("solid");
    case QTextCharFormat::DashUnderline:
    case QTextCharFormat::DotLine:
        return QStringLiteral("dash");
    case QTextCharFormat::DashDotLine:
        return QStringLiteral("dot-dash");
    case QTextCharFormat::DashDotDotLine:
        return QStringLiteral("dot-dot-dash");
    case QTextCharFormat::WaveUnderline:
    case QTextCharFormat::SpellCheckUnderline:
        return QStringLiteral("wave");
    default:
        return {};
    }
}

// Alpha is dropped. attributes() calls this for solid brushes alone, where the brush's colour is
// what is painted.
QString rgb(const QBrush& brush)
{
    const QColor c = brush.color();
    return QStringLiteral("rgb(%1,%2,%3)").arg(c.red()).arg(c.green()).arg(c.blue());
}

} // namespace

SurfaceAccessible::SurfaceAccessible(RichSurface* surface)
    : QAccessibleWidget(surface, QAccessible::EditableText)
{
}

void SurfaceAccessible::install()
{
    // The initialiser of a local static runs on the first call alone, so later calls cost a check
    // and register nothing.
    static const bool installed = [] {
        QAccessible::installFactory(&surfaceFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

RichSurface* SurfaceAccessible::surface() const
{
    // The constructor takes nothing but a RichSurface, so the cast needs no test of the type.
    return static_cast<RichSurface*>(widget());
}

const ScriptDocument& SurfaceAccessible::doc() const
{
    return surface()->script();
}

// The two sides of a soft break share one position of the text: with a break after ten characters,
// view positions 10 and 11 both give 10. Going the other way therefore needs an Inside to pick the
// side.
int SurfaceAccessible::positionOf(int viewPosition) const
{
    return doc().rawPosition(viewPosition);
}

// Qt's QTextCursor::setPosition leaves the cursor where it was for a
// position outside the text; so does this, without the warning.
void SurfaceAccessible::moveTo(QTextCursor& c, int position, Inside side, QTextCursor::MoveMode mode) const
{
    // The upper bound is included, since a caret may stand behind the last character.
    if (position >= 0 && position <= characterCount())
        c.setPosition(doc().viewPosition(position, side), mode);
}

QTextCursor SurfaceAccessible::cursorAt(int position, Inside side) const
{
    // This is a copy, so moving it leaves the view's caret alone until setTextCursor is called. A
    // position that moveTo refuses gives the copy back unmoved, still at the user's caret and with
    // any selection there.
    QTextCursor c = surface()->textCursor();
    moveTo(c, position, side);
    return c;
}

// Neither end takes a soft break in.
QTextCursor SurfaceAccessible::rangeCursor(int startOffset, int endOffset) const
{
    // The lower end goes behind a soft break and the upper end before it, whichever is given
    // first. With a break at text position 10 (view 10 and 11), the range 5 to 10 ends at view 10,
    // and 10 to 15 starts at view 11. Equal offsets take the same side for both ends; otherwise an
    // empty range at a break would select the break.
    const bool forward = startOffset < endOffset;
    QTextCursor c = cursorAt(startOffset, forward ? Inside::After : Inside::Before);
    moveTo(c, endOffset, forward || startOffset == endOffset ? Inside::Before : Inside::After,
        QTextCursor::KeepAnchor);
    return c;
}

// Qt finds a unit from a view position; a paragraph or a sentence may run
// on over the soft breaks of a long line, where Qt would stop at its block.
std::pair<int, int> SurfaceAccessible::unitAt(const QTextCursor& c, QAccessible::TextBoundaryType type) const
{
    // These two are view positions and hold for every unit that stays within a block; they are
    // converted at the end.
    const auto [from, to] = QAccessible::qAccessibleTextBoundaryHelper(c, type);
    if (type == QAccessible::ParagraphBoundary || type == QAccessible::SentenceBoundary) {
        const ScriptDocument& d = doc();
        const QTextBlock block = c.block();
        QTextBlock last = block;
        // Follows the blocks that continue this one's line, to find where the whole line ends.
        for (QTextBlock next = last.next(); next.isValid() && d.continuesLine(next); next = next.next())
            last = next;
        // True when the cursor's block is any part of a line split over blocks, be it the first, a
        // middle or the last one. A line of one block keeps Qt's answer.
        if (d.continuesLine(block) || last != block) {
            const int lineStart = d.lineStart(d.lineOf(block));
            // A block's length counts its separator, so one is taken off: a block at view position
            // 20 with length 6 ends at 25.
            const int lineEnd = positionOf(last.position() + last.length() - 1);
            if (type == QAccessible::ParagraphBoundary)
                return { lineStart, lineEnd };
            return sentenceAt(lineStart, lineEnd, positionOf(c.position()));
        }
    }
    return { positionOf(from), positionOf(to) };
}

// The sentence around a position of the line [lineStart, lineEnd), found
// as Qt finds one in a block.
std::pair<int, int> SurfaceAccessible::sentenceAt(int lineStart, int lineEnd, int position) const
{
    // The finder sees the whole line joined, so its boundaries count from the line's start. With
    // lineStart 100 and position 112 it looks around 12; boundaries at 5 and 20 give the sentence
    // 105 to 120.
    const QString line = doc().rawText(lineStart, lineEnd - lineStart);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Sentence, line);
    const int within = position - lineStart;
    finder.setPosition(within);
    int previous = within;
    // A position that already starts a sentence is kept, as toPreviousBoundary would step back
    // into the sentence before.
    if (!(finder.boundaryReasons() & QTextBoundaryFinder::StartOfItem))
        previous = int(finder.toPreviousBoundary());
    // The search backwards may have moved the finder, so it is set again before searching
    // forwards.
    finder.setPosition(within);
    const int next = int(finder.toNextBoundary());
    // The finder answers -1 when it has no further boundary; the line's own ends stand in then.
    return { previous < 0 ? lineStart : lineStart + previous, next < 0 ? lineEnd : lineStart + next };
}

// ---- the widget -------------------------------------------------------------

QAccessible::State SurfaceAccessible::state() const
{
    QAccessible::State s = QAccessibleWidget::state();
    s.selectableText = true;
    s.multiLine = true;
    if (surface()->isReadOnly())
        s.readOnly = true;
    else
        s.editable = true;
    return s;
}

QString SurfaceAccessible::text(QAccessible::Text t) const
{
    // The value is the whole text; name, description and the rest come from the base class.
    if (t == QAccessible::Value)
        return surface()->plainText(0, doc().length());
    return QAccessibleWidget::text(t);
}

void SurfaceAccessible::setText(QAccessible::Text t, const QString& text)
{
    if (t != QAccessible::Value) {
        QAccessibleWidget::setText(t, text);
        return;
    }
    // A locked view ignores the new value without any report to the caller.
    if (!surface()->isReadOnly())
        surface()->setPlainText(text);
}

void* SurfaceAccessible::interface_cast(QAccessible::InterfaceType t)
{
    // The result travels as a void pointer, so it must already point at the right base: with
    // several bases, a bare `this` would have another address than the text interface.
    if (t == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface*>(this);
    if (t == QAccessible::EditableTextInterface)
        return static_cast<QAccessibleEditableTextInterface*>(this);
    return QAccessibleWidget::interface_cast(t);
}

// ---- selection and caret ------------------------------------------------------

void SurfaceAccessible::selection(int selectionIndex, int* startOffset, int* endOffset) const
{
    *startOffset = *endOffset = 0;
    // An index other than 0, or a cursor without a selection, leaves both offsets at the zero set
    // above.
    const QTextCursor c = surface()->textCursor();
    if (selectionIndex != 0 || !c.hasSelection())
        return;
    *startOffset = positionOf(c.selectionStart());
    *endOffset = positionOf(c.selectionEnd());
}

int SurfaceAccessible::selectionCount() const
{
    return surface()->textCursor().hasSelection() ? 1 : 0;
}

void SurfaceAccessible::addSelection(int startOffset, int endOffset)
{
    // The view has a single selection, so adding one replaces what is selected.
    setSelection(0, startOffset, endOffset);
}

void SurfaceAccessible::removeSelection(int selectionIndex)
{
    if (selectionIndex != 0)
        return;
    // Clearing keeps the caret where it is and drops the anchor. It works on a copy, which must be
    // handed back to take effect.
    QTextCursor c = surface()->textCursor();
    c.clearSelection();
    surface()->setTextCursor(c);
}

void SurfaceAccessible::setSelection(int selectionIndex, int startOffset, int endOffset)
{
    // The start becomes the anchor and the end the caret, so offsets given in reverse leave the
    // caret at the lower end.
    if (selectionIndex == 0)
        surface()->setTextCursor(rangeCursor(startOffset, endOffset));
}

int SurfaceAccessible::cursorPosition() const
{
    return positionOf(surface()->textCursor().position());
}

void SurfaceAccessible::setCursorPosition(int position)
{
    // At a soft break the caret goes to the end of the earlier block. An offset outside the text
    // hands back the view's own cursor and changes nothing.
    surface()->setTextCursor(cursorAt(position, Inside::Before));
}

// ---- text -----------------------------------------------------------------------

QString SurfaceAccessible::text(int startOffset, int endOffset) const
{
    // From the text, which holds no soft break.
    const QTextCursor c = rangeCursor(startOffset, endOffset);
    // The selection's ends come in ascending order, so reversed offsets give the same text and the
    // length is not negative.
    const int from = positionOf(c.selectionStart());
    return doc()
        .rawText(from, positionOf(c.selectionEnd()) - from)
        .replace(QChar(QChar::ParagraphSeparator), QLatin1Char('\n'));
}

int SurfaceAccessible::characterCount() const
{
    // Qt counts the separator that ends the last paragraph; without it an empty document has 0
    // characters, not 1.
    return positionOf(surface()->document()->characterCount() - 1);
}

// The unit before, at and after an offset, as Qt finds them: the unit before
// is the one holding the position just before the unit at the offset.
QString SurfaceAccessible::textBeforeOffset(
    int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset, int* endOffset) const
{
    QTextCursor c = cursorAt(offset, Inside::After);
    const auto at = unitAt(c, boundaryType);
    // For a unit from 10 to 15 the cursor goes to 9, and the second lookup finds the unit there.
    // For a unit starting at 0, moveTo refuses -1, the cursor stays, and that same unit is
    // returned.
    moveTo(c, at.first - 1, Inside::After);
    const auto before = unitAt(c, boundaryType);
    *startOffset = before.first;
    *endOffset = before.second;
    return text(before.first, before.second);
}

QString SurfaceAccessible::textAfterOffset(
    int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset, int* endOffset) const
{
    QTextCursor c = cursorAt(offset, Inside::After);
    const auto at = unitAt(c, boundaryType);
    // The same cursor moves on to the unit's end, and the offsets reported are those of the second
    // lookup. An end equal to the character count is still a position moveTo accepts.
    moveTo(c, at.second, Inside::After);
    const auto after = unitAt(c, boundaryType);
    *startOffset = after.first;
    *endOffset = after.second;
    return text(after.first, after.second);
}

QString SurfaceAccessible::textAtOffset(
    int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset, int* endOffset) const
{
    const auto at = unitAt(cursorAt(offset, Inside::After), boundaryType);
    *startOffset = at.first;
    *endOffset = at.second;
    return text(at.first, at.second);
}

// ---- geometry -------------------------------------------------------------------

QRect SurfaceAccessible::characterRect(int offset) const
{
    RichSurface* s = surface();
    const int count = characterCount();
    if (offset < 0 || offset > count)
        return {};
    // The view places its blocks from the first one shown, and so does its
    // caret rectangle: from the caret before the character to the one after.
    // The character after a soft break is the next block's first.
    const int at = doc().viewPosition(offset, Inside::After);
    // A cursor of its own, so measuring moves neither the user's caret nor the selection.
    QTextCursor c(s->document());
    c.setPosition(at);
    QRect r = s->cursorRect(c);
    if (offset < count) {
        // Keeping the anchor selects just this character, which the branch for a line's end reads
        // back as selectedText().
        c.setPosition(at + 1, QTextCursor::KeepAnchor);
        const QRect after = s->cursorRect(c);
        // An equal top means both carets are on one line. Taking the smaller and larger left edge
        // serves right-to-left text as well, and QRect's right edge is inclusive: carets at 10 and
        // 18 give 10 to 17, a width of 8.
        if (after.top() == r.top() && after.left() != r.left()) {
            const int left = std::min(r.left(), after.left());
            const int right = std::max(r.left(), after.left());
            r.setLeft(left);
            r.setRight(right - 1);
        } else {
            // The last character of a line: the next caret is on another line.
            const QChar ch = c.selectedText().front();
            // The format's font may hold only what was set on it; resolving fills in the rest from
            // the document's default font.
            const QFont font = c.charFormat().font().resolve(s->document()->defaultFont());
            const QChar shown = ch == QChar::ParagraphSeparator || ch == QChar::LineSeparator ? u' ' : ch;
            // A break is measured as a space, and a character without any advance still gets one
            // pixel, so its rectangle is not empty.
            r.setWidth(std::max(1, QFontMetrics(font, s->viewport()).horizontalAdvance(shown)));
        }
    }
    r.moveTopLeft(s->viewport()->mapToGlobal(r.topLeft()));
    return r;
}

int SurfaceAccessible::offsetAtPoint(const QPoint& point) const
{
    RichSurface* s = surface();
    const QPoint p = s->viewport()->mapFromGlobal(point);
    if (!s->viewport()->rect().contains(p))
        return -1;
    // The caret position nearest the point; on a character's right half,
    // that is after it.
    const int nearest = positionOf(s->cursorForPosition(p).position());
    // On the right half of character 4 the nearest caret is 5, yet the rectangle of character 4
    // holds the point, so 4 is the answer. characterRect() is in screen coordinates, hence the
    // test with `point` and not `p`.
    if (nearest > 0 && characterRect(nearest - 1).contains(point))
        return nearest - 1;
    return nearest;
}

void SurfaceAccessible::scrollToSubstring(int startIndex, int endIndex)
{
    // Qt's plain-text edit does nothing here either: the view scrolls only
    // with its caret.
    Q_UNUSED(startIndex);
    Q_UNUSED(endIndex);
}

// ---- attributes -----------------------------------------------------------------

// The run of one character format around an offset, in the text attribute
// names assistive tools read (IAccessible2's), in Qt's order.
QString SurfaceAccessible::attributes(int offset, int* startOffset, int* endOffset) const
{
    // IAccessible2 passes -2 for the caret and -1 for the text's end. The caret is resolved first
    // because it may itself be at the end: in a text of 20 characters, -2 can become 20 and then
    // 19.
    if (offset == -2)
        offset = cursorPosition();
    const int count = characterCount();
    if (offset == -1 || offset == count)
        offset = count - 1;
    // An empty text arrives here with offset -1, as its count less one, and so reports no run.
    if (offset < 0 || offset > count) {
        *startOffset = *endOffset = -1;
        return {};
    }

    const QTextCursor c = cursorAt(offset, Inside::After);
    const int at = c.position();
    const QTextBlock block = c.block();
    const int blockStart = block.position();
    const int blockEnd = blockStart + block.length();
    QTextBlock::iterator it = block.begin();
    int lastFragmentEnd = blockStart;
    // When no fragment holds the position, it is on the paragraph's separator, and lastFragmentEnd
    // is left where the text ends. For "abc" at view position 10 the fragments end at 13, and the
    // separator's run is 13 to 14.
    for (; !it.atEnd() && !it.fragment().contains(at); ++it)
        lastFragmentEnd = it.fragment().position() + it.fragment().length();
    QTextCharFormat format;
    if (!it.atEnd()) {
        const QTextFragment f = it.fragment();
        format = f.charFormat();
        *startOffset = positionOf(std::max(f.position(), blockStart));
        *endOffset = positionOf(std::min(f.position() + f.length(), blockEnd));
    } else {
        format = block.charFormat(); // the paragraph's break
        *startOffset = positionOf(lastFragmentEnd);
        *endOffset = positionOf(blockEnd);
    }

    QList<std::pair<QString, QString>> attrs;
    const QFont font = format.font();
    if (const QString family = font.family(); !family.isEmpty())
        attrs.append({ QStringLiteral("font-family"), QStringLiteral("\"%1\"").arg(escapedFamily(family)) });
    if (const int points = int(font.pointSize()))
        attrs.append({ QStringLiteral("font-size"), QStringLiteral("%1pt").arg(points) });
    attrs.append({ QStringLiteral("font-weight"),
        font.weight() > QFont::Normal ? QStringLiteral("bold") : QStringLiteral("normal") });
    const QFont::Style style = font.style();
    attrs.append({ QStringLiteral("font-style"),
        style == QFont::StyleItalic        ? QStringLiteral("italic")
            : style == QFont::StyleOblique ? QStringLiteral("oblique")
                                           : QStringLiteral("normal") });
    // The font may ask for an underline where the format names no style; that counts as a plain
    // solid one.
    QTextCharFormat::UnderlineStyle underline = format.underlineStyle();
    if (underline == QTextCharFormat::NoUnderline && font.underline())
        underline = QTextCharFormat::SingleUnderline;
    if (const QString name = underlineStyleName(underline); !name.isEmpty()) {
        attrs.append({ QStringLiteral("text-underline-style"), name });
        attrs.append({ QStringLiteral("text-underline-type"), QStringLiteral("single") });
    }
    if (block.textDirection() == Qt::RightToLeft)
        attrs.append({ QStringLiteral("writing-mode"), QStringLiteral("rl") });
    const QTextCharFormat::VerticalAlignment valign = format.verticalAlignment();
    attrs.append({ QStringLiteral("text-position"),
        valign == QTextCharFormat::AlignSubScript         ? QStringLiteral("sub")
            : valign == QTextCharFormat::AlignSuperScript ? QStringLiteral("super")
                                                          : QStringLiteral("baseline") });
    // A brush that is not set has no solid pattern, so a colour is named only where the format
    // really gives one.
    if (const QBrush back = format.background(); back.style() == Qt::SolidPattern)
        attrs.append({ QStringLiteral("background-color"), rgb(back) });
    if (const QBrush fore = format.foreground(); fore.style() == Qt::SolidPattern)
        attrs.append({ QStringLiteral("color"), rgb(fore) });
    // The mask drops vertical and absolute flags, which would keep a value such as AlignLeft with
    // AlignAbsolute from matching any case.
    switch (c.blockFormat().alignment()
        & (Qt::AlignLeft | Qt::AlignRight | Qt::AlignHCenter | Qt::AlignJustify)) {
    case Qt::AlignLeft:
        attrs.append({ QStringLiteral("text-align"), QStringLiteral("left") });
        break;
    case Qt::AlignRight:
        attrs.append({ QStringLiteral("text-align"), QStringLiteral("right") });
        break;
    case Qt::AlignHCenter:
        attrs.append({ QStringLiteral("text-align"), QStringLiteral("center") });
        break;
    case Qt::AlignJustify:
        attrs.append({ QStringLiteral("text-align"), QStringLiteral("justify") });
        break;
    default:
        break;
    }

    QString result;
    // Builds a list such as "font-weight:bold;font-style:normal;". The colons and semicolons
    // separate its entries, which is why escapedFamily() escapes them in a font's name.
    for (const auto& [name, value] : attrs)
        result += name + u':' + value + u';';
    return result;
}

// ---- edits ----------------------------------------------------------------------

// Through a cursor on the document, as Qt's interface edits: the document
// reports them as edits from outside any key. A locked view takes none.
void SurfaceAccessible::deleteText(int startOffset, int endOffset)
{
    if (!surface()->isReadOnly())
        rangeCursor(startOffset, endOffset).removeSelectedText();
}

void SurfaceAccessible::insertText(int offset, const QString& text)
{
    // At a soft break the text joins the end of the earlier block.
    if (!surface()->isReadOnly())
        cursorAt(offset, Inside::Before).insertText(text);
}

void SurfaceAccessible::replaceText(int startOffset, int endOffset, const QString& text)
{
    if (surface()->isReadOnly())
        return;
    // Removing the text leaves the cursor at the lower end of the range, so the new text lands
    // where the old one was, for reversed offsets too.
    QTextCursor c = rangeCursor(startOffset, endOffset);
    c.removeSelectedText();
    c.insertText(text);
}

} // namespace zarn
