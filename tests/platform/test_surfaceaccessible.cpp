// The surface's text on the accessibility bus: characters where the view
// shows them, and otherwise the same answers as Qt's plain-text edit gives.
#include "document/scriptdocument.h"
#include "platform/richsurface.h"
#include "platform/surfaceaccessible.h"

#include <QAccessible>
#include <QApplication>
#include <QPlainTextDocumentLayout>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <gtest/gtest.h>
#include <memory>

using zarn::RichSurface;
using zarn::ScriptDocument;
using zarn::SurfaceAccessible;

namespace {

// Checks the text interface the surface offers to assistive technology, in two ways. The geometry
// tests compare character rectangles and point hits with the view's own caret and viewport, in
// global screen coordinates, first in a script of ten million characters and then in a small
// wrapped one. The comparison tests give the surface and a QPlainTextEdit the same content, put
// the same question or edit to both interfaces, and require equal answers. They work only while
// both sides stay in step, so a change made to one side must be made to the other before the next
// comparison.
QAccessibleTextInterface* textOf(QWidget& w)
{
    // Qt keeps the interface in its own cache and owns it, so callers must not delete the result.
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&w);
    return iface ? iface->textInterface() : nullptr;
}

// The viewport on the screen: where every visible character must lie.
QRect screenRectOf(const RichSurface& w)
{
    // The viewport's origin is mapped to global coordinates because the accessibility interface
    // reports and accepts screen positions, not widget ones.
    return QRect(w.viewport()->mapToGlobal(QPoint(0, 0)), w.viewport()->size());
}

// Setting the cursor and scrolling to it come before the events are processed, so that the view
// has settled at its new scroll position when a test asks for rectangles.
void moveCaret(RichSurface& w, int position)
{
    QTextCursor c(w.document());
    c.setPosition(position);
    w.setTextCursor(c);
    w.ensureCursorVisible();
    QApplication::processEvents();
}

// ---- geometry in a scrolled large script ---------------------------------------

// About 10 MB of short lines: far down, Qt's own interface put the caret's
// character hundreds of thousands of pixels above the screen.
class LargeScript : public ::testing::Test {
protected:
    // Built once for the whole suite because the text is so large. The tests therefore share one
    // view, and each one moves the caret itself instead of relying on where another test left it.
    static void SetUpTestSuite()
    {
        QString s;
        // The loop ends after the line that crosses ten million, and a line is under 30
        // characters, so the extra 100 covers the overshoot without a reallocation.
        s.reserve(10'000'100);
        for (int i = 0; s.size() < 10'000'000; ++i)
            s += QStringLiteral("/action {x%1} {say hi}\r\n").arg(i);
        s_doc = std::make_unique<ScriptDocument>();
        s_doc->setText(s);
        s_view = std::make_unique<RichSurface>(*s_doc);
        s_view->resize(600, 400);
        s_view->show();
        QApplication::processEvents();
    }
    static void TearDownTestSuite()
    {
        // The view was built on a reference to the document, so it has to go first.
        s_view.reset();
        s_doc.reset();
    }

    static std::unique_ptr<ScriptDocument> s_doc;
    static std::unique_ptr<RichSurface> s_view;
};

std::unique_ptr<ScriptDocument> LargeScript::s_doc;
std::unique_ptr<RichSurface> LargeScript::s_view;

// Takes the same caret through three places and checks the rectangle in both directions: from
// position to rectangle, against the view's own caret, and from a point back to the position.
TEST_F(LargeScript, CaretCharacterLiesInTheViewAndHitsBack)
{
    RichSurface& w = *s_view;
    QAccessibleTextInterface* text = textOf(w);
    ASSERT_NE(text, nullptr);
    const int count = text->characterCount();
    // A line break is two characters in the source string but one position here. Some 361,000
    // lines thus leave about 9.6 million positions, which is why the bound is below ten million.
    ASSERT_GT(count, 9'000'000);
    struct Case {
        const char* where;
        int position;
    };
    // The middle one sits inside a line, the last one at the very end.
    for (const Case& c : { Case { "top", 0 }, Case { "middle", count / 2 + 3 }, Case { "end", count } }) {
        SCOPED_TRACE(c.where);
        moveCaret(w, c.position);
        const int caret = text->cursorPosition();
        // Fatal on purpose: if the caret did not arrive, the rectangles below would be compared
        // for the wrong place.
        ASSERT_EQ(caret, c.position);
        const QRect view = screenRectOf(w);
        const QRect r = text->characterRect(caret);
        EXPECT_TRUE(view.contains(r)) << "rect " << r.x() << "," << r.y() << " " << r.width() << "x"
                                      << r.height() << " view " << view.y() << ".." << view.bottom();
        // The view gives its caret in viewport coordinates. Only the top left corner and the
        // height are compared with the character's rectangle, since the caret's width need not be
        // the character's.
        const QRect caretRect(w.viewport()->mapToGlobal(w.cursorRect().topLeft()), w.cursorRect().size());
        EXPECT_EQ(r.topLeft(), caretRect.topLeft());
        EXPECT_EQ(r.height(), caretRect.height());

        // The caret stands on the boundary between two characters, so a point in it may belong to
        // either neighbour. At the end of the text there is no character after it, and the one
        // before is a valid answer.
        const int hit = text->offsetAtPoint(caretRect.center());
        EXPECT_TRUE(hit == caret || hit == caret - 1) << hit << " for " << caret;
        // At the end the position equals the count, so no character has that offset and its centre
        // cannot be expected to hit it.
        if (caret < count)
            EXPECT_EQ(text->offsetAtPoint(r.center()), caret);
    }
}

TEST_F(LargeScript, PointsOutsideTheViewHitNothing)
{
    RichSurface& w = *s_view;
    QAccessibleTextInterface* text = textOf(w);
    // A third of the way down the view is scrolled, so there is text beyond its edges that a point
    // just outside could wrongly hit.
    moveCaret(w, text->characterCount() / 3);
    const QRect view = screenRectOf(w);
    EXPECT_EQ(text->offsetAtPoint(view.topLeft() - QPoint(1, 1)), -1);
    // QRect's bottom right is the last pixel inside, so one pixel further on both axes is the
    // first point outside.
    EXPECT_EQ(text->offsetAtPoint(view.bottomRight() + QPoint(1, 1)), -1);
    EXPECT_TRUE(text->characterRect(-1).isNull());
    // The count itself is a valid position, the caret's place at the end, so the first invalid one
    // is a step beyond it.
    EXPECT_TRUE(text->characterRect(text->characterCount() + 1).isNull());
}

// ---- every character of a small view -------------------------------------------------

// Each character shown, tabs, wrapped lines and breaks included, is hit at
// its own centre and lies beside the next one on its line.
TEST(SurfaceGeometry, EachShownCharacterIsHitAtItsCentre)
{
    ScriptDocument doc;
    doc.setText(QStringLiteral("/action {x} {say hi}\r\n\tindented\ttext\r\n\r\n"
                               "a paragraph long enough to wrap several times in a narrow view of the text"));
    RichSurface w(doc);
    // Narrow enough to wrap the last paragraph, yet tall enough to hold the whole text, because
    // the loop below demands that every character lies in view.
    w.resize(160, 300);
    w.show();
    QApplication::processEvents();
    QAccessibleTextInterface* text = textOf(w);
    ASSERT_NE(text, nullptr);
    // Guards the test's own premise: without wrapped lines the loop would pass without having
    // tried any.
    ASSERT_GT(w.document()->lastBlock().layout()->lineCount(), 2);
    const QRect view = screenRectOf(w);
    for (int i = 0; i < text->characterCount(); ++i) {
        SCOPED_TRACE(i);
        const QRect r = text->characterRect(i);
        ASSERT_TRUE(view.contains(r));
        EXPECT_GT(r.width(), 0);
        EXPECT_EQ(text->offsetAtPoint(r.center()), i);
        // For the last character this asks for the rectangle at the end of the text, which is a
        // valid position.
        const QRect next = text->characterRect(i + 1);
        // A different top means that the next character starts a new line, where the two need not
        // touch. On one line QRect's right is the last pixel inside: a cell at 10 that is 8 wide
        // has right 17, and the next must start at 18.
        if (next.top() == r.top())
            EXPECT_EQ(next.left(), r.right() + 1);
    }
}

// ---- the same answers as Qt's own interface ------------------------------------------

QtMessageHandler g_previous = nullptr;

// Qt's interface moves its cursors to positions outside the text (before
// the first unit, after the last) and says so each time.
void quietCursorWarnings(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    // Only this one warning is dropped; any other message goes on to the handler that was
    // installed before.
    if (message.startsWith(QLatin1String("QTextCursor::setPosition: Position")))
        return;
    g_previous(type, context, message);
}

// The surface beside a QPlainTextEdit holding a copy of its document, sized
// alike and with the same selection: Qt's interface for the latter is the
// reference.
class LikeQt : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_previous = qInstallMessageHandler(quietCursorWarnings);
        doc.setText(QStringLiteral("/action {Joe says, '%0'} {do this;/var {yuck} {do that}}\r\n"
                                   "Second line. It has two sentences!\r\n\r\n"
                                   "\tlast words, here"));
        w.resize(300, 200);
        w.show();
        // The select calls take offset and length. Here they mark "Joe" as bold, and the next ones
        // format "s, '" and "cond l", so that attribute runs begin and end inside words as well as
        // at their edges.
        w.select(9, 3);
        w.setSelBold(true);
        w.select(16, 4);
        w.setSelItalic(true);
        w.setSelUnderline(true);
        w.select(60, 6);
        w.setSelFontSize(14);
        w.setSelFontName(QStringLiteral("Monospace"));
        // The last selection is left standing, nine characters from offset 27, so the comparisons
        // start with a real selection and not a bare caret.
        w.select(27, 9);
        // Colours of the document's layer ride on the layouts, not on the
        // formats; these are formats of the text, as a pasted text may bring.
        QTextCursor brush(w.document());
        brush.setPosition(40);
        brush.setPosition(45, QTextCursor::KeepAnchor);
        QTextCharFormat colours;
        colours.setForeground(QColor(10, 20, 30));
        colours.setBackground(QColor(200, 210, 220));
        brush.mergeCharFormat(colours);

        // Cloned only after all formats are set, since the clone does not follow later changes.
        // From here on each edit has to be made on both sides.
        copy.reset(w.document()->clone());
        // QPlainTextEdit works only with this kind of layout, so it must be in place before the
        // document is handed over. The document takes ownership of it.
        copy->setDocumentLayout(new QPlainTextDocumentLayout(copy.get()));
        qt.setDocument(copy.get());
        qt.setAccessibleName(w.accessibleName());
        qt.resize(w.size());
        qt.show();
        syncSelection();
        QApplication::processEvents();
        ours = QAccessible::queryAccessibleInterface(&w);
        theirs = QAccessible::queryAccessibleInterface(&qt);
        ASSERT_NE(ours, nullptr);
        ASSERT_NE(theirs, nullptr);
        // Makes sure that the two sides really are different implementations; otherwise the
        // comparisons would hold Qt's answers against themselves.
        ASSERT_NE(dynamic_cast<SurfaceAccessible*>(ours), nullptr);
        ASSERT_EQ(dynamic_cast<SurfaceAccessible*>(theirs), nullptr);
    }
    void TearDown() override { qInstallMessageHandler(g_previous); }
    void syncSelection()
    {
        // The anchor is set first and the position then moved with the anchor kept, which
        // preserves the direction of the selection and not just its extent.
        QTextCursor c(copy.get());
        c.setPosition(w.textCursor().anchor());
        c.setPosition(w.textCursor().position(), QTextCursor::KeepAnchor);
        qt.setTextCursor(c);
    }
    QAccessibleTextInterface* ourText() const { return ours->textInterface(); }
    QAccessibleTextInterface* qtText() const { return theirs->textInterface(); }

    ScriptDocument doc;
    RichSurface w { doc };
    // Declared before the edit that shows it, so it is destroyed after that edit.
    std::unique_ptr<QTextDocument> copy;
    QPlainTextEdit qt;
    QAccessibleInterface* ours = nullptr;
    QAccessibleInterface* theirs = nullptr;
};

TEST_F(LikeQt, WidgetAnswers)
{
    EXPECT_EQ(ours->role(), QAccessible::EditableText);
    EXPECT_EQ(ours->role(), theirs->role());
    EXPECT_EQ(ours->text(QAccessible::Name), QStringLiteral("Editor"));
    for (QAccessible::Text t : { QAccessible::Name, QAccessible::Description, QAccessible::Value })
        EXPECT_EQ(ours->text(t), theirs->text(t)) << t;
    const QAccessible::State a = ours->state();
    const QAccessible::State b = theirs->state();
    EXPECT_TRUE(a.editable && a.multiLine && a.selectableText && a.focusable);
    EXPECT_EQ(a.editable, b.editable);
    EXPECT_EQ(a.readOnly, b.readOnly);
    EXPECT_EQ(a.multiLine, b.multiLine);
    EXPECT_EQ(a.selectableText, b.selectableText);
    EXPECT_EQ(a.focusable, b.focusable);
    EXPECT_EQ(a.invisible, b.invisible);
    EXPECT_NE(ours->editableTextInterface(), nullptr);
    EXPECT_EQ(ours->object(), &w);

    // Locking the surface is the counterpart of making Qt's edit read-only: the state has to
    // change on the existing interface, without a new query.
    w.setLocked(true);
    qt.setReadOnly(true);
    EXPECT_TRUE(ours->state().readOnly);
    EXPECT_FALSE(ours->state().editable);
    EXPECT_EQ(ours->state().readOnly, theirs->state().readOnly);
}

TEST_F(LikeQt, TextSelectionAndCaret)
{
    QAccessibleTextInterface* a = ourText();
    QAccessibleTextInterface* b = qtText();
    ASSERT_EQ(a->characterCount(), b->characterCount());
    const int count = a->characterCount();
    EXPECT_EQ(a->text(0, count), b->text(0, count));
    EXPECT_EQ(a->text(50, 70), b->text(50, 70));
    EXPECT_EQ(a->cursorPosition(), b->cursorPosition());
    EXPECT_EQ(a->selectionCount(), 1);
    EXPECT_EQ(a->selectionCount(), b->selectionCount());
    int s1 = 0, e1 = 0, s2 = 0, e2 = 0;
    a->selection(0, &s1, &e1);
    b->selection(0, &s2, &e2);
    EXPECT_EQ(std::pair(s1, e1), std::pair(s2, e2));

    // A backward selection: the first offset becomes the anchor and the second the caret, so the
    // caret ends at 62 and not at 70.
    a->setSelection(0, 70, 62);
    b->setSelection(0, 70, 62);
    EXPECT_EQ(a->cursorPosition(), 62);
    EXPECT_EQ(w.textCursor().anchor(), 70);
    a->selection(0, &s1, &e1);
    b->selection(0, &s2, &e2);
    EXPECT_EQ(std::pair(s1, e1), std::pair(s2, e2));
    a->removeSelection(0);
    b->removeSelection(0);
    EXPECT_EQ(a->selectionCount(), b->selectionCount());
    a->setCursorPosition(5);
    b->setCursorPosition(5);
    EXPECT_EQ(a->cursorPosition(), b->cursorPosition());
    // View offsets and bus positions agree here because no line break comes before position 5.
    EXPECT_EQ(w.selStart(), 5);
}

TEST_F(LikeQt, UnitsAtBeforeAndAfterEachOffset)
{
    QAccessibleTextInterface* a = ourText();
    QAccessibleTextInterface* b = qtText();
    const int count = a->characterCount();
    using B = QAccessible::TextBoundaryType;
    // Six kinds, three queries and every offset, the end included, are compared, down to the start
    // and end each call reports.
    const B kinds[] = { QAccessible::CharBoundary, QAccessible::WordBoundary, QAccessible::SentenceBoundary,
        QAccessible::ParagraphBoundary, QAccessible::LineBoundary, QAccessible::NoBoundary };
    using Query = QString (QAccessibleTextInterface::*)(int, B, int*, int*) const;
    const Query queries[] = { &QAccessibleTextInterface::textAtOffset,
        &QAccessibleTextInterface::textBeforeOffset, &QAccessibleTextInterface::textAfterOffset };
    for (B kind : kinds) {
        for (int q = 0; q < 3; ++q) {
            for (int offset = 0; offset <= count; ++offset) {
                // The value -7 shows whether a call wrote its results at all: if one side left
                // them alone and the other set them, the pairs differ.
                int s1 = -7, e1 = -7, s2 = -7, e2 = -7;
                const QString mine = (a->*queries[q])(offset, kind, &s1, &e1);
                const QString reference = (b->*queries[q])(offset, kind, &s2, &e2);
                ASSERT_EQ(mine, reference) << "kind " << kind << " query " << q << " offset " << offset;
                ASSERT_EQ(std::pair(s1, e1), std::pair(s2, e2))
                    << "kind " << kind << " query " << q << " offset " << offset;
            }
        }
    }
    // A fixed answer besides the comparison: offset 3 is in "/action", whose word runs from 1 up
    // to but not including 7, as the slash is not part of it.
    int s = 0, e = 0;
    EXPECT_EQ(a->textAtOffset(3, QAccessible::WordBoundary, &s, &e), QStringLiteral("action"));
    EXPECT_EQ(std::pair(s, e), std::pair(1, 7));
}

TEST_F(LikeQt, AttributesOfEachOffset)
{
    QAccessibleTextInterface* a = ourText();
    QAccessibleTextInterface* b = qtText();
    const int count = a->characterCount();
    // Starts at -2 and ends one past the count, so that offsets outside the text are compared too.
    for (int offset = -2; offset <= count + 1; ++offset) {
        int s1 = -7, e1 = -7, s2 = -7, e2 = -7;
        const QString mine = a->attributes(offset, &s1, &e1);
        const QString reference = b->attributes(offset, &s2, &e2);
        ASSERT_EQ(mine, reference) << offset;
        ASSERT_EQ(std::pair(s1, e1), std::pair(s2, e2)) << offset;
    }
    int s = 0, e = 0;
    EXPECT_TRUE(a->attributes(10, &s, &e).contains(QLatin1String("font-weight:bold")));
    // Offset 42 is the "c" of "yuck", inside the range 40 to 45 that was given the pasted colours.
    EXPECT_TRUE(a->attributes(42, &s, &e).contains(QLatin1String("color:rgb(10,20,30)")));
}

TEST_F(LikeQt, EditsThroughTheBus)
{
    QAccessibleEditableTextInterface* a = ours->editableTextInterface();
    QAccessibleEditableTextInterface* b = theirs->editableTextInterface();
    // Each call changes the text the next one counts in. After these three characters go in,
    // position 10 is the space behind "Ytion", so the calls must run in the same order on both
    // sides.
    a->insertText(3, QStringLiteral("X\nY"));
    b->insertText(3, QStringLiteral("X\nY"));
    a->deleteText(10, 14);
    b->deleteText(10, 14);
    a->replaceText(20, 25, QStringLiteral("new"));
    b->replaceText(20, 25, QStringLiteral("new"));
    EXPECT_EQ(w.toPlainText(), qt.toPlainText());
    EXPECT_TRUE(doc.text().startsWith(QStringLiteral("/acX\r\nYtion")));

    // A locked view is read-only on the bus too.
    const QString before = doc.text();
    // Four ways of writing are tried against the lock: insert, delete, replace, and setting the
    // value on the widget's interface itself.
    w.setLocked(true);
    a->insertText(0, QStringLiteral("no"));
    a->deleteText(0, 5);
    a->replaceText(0, 5, QStringLiteral("no"));
    ours->setText(QAccessible::Value, QStringLiteral("no"));
    EXPECT_EQ(doc.text(), before);
}

// ---- events ------------------------------------------------------------------------

// The view's text control sends caret and text events for the surface
// itself; the bus answers them from the interface the surface is given.
TEST(SurfaceEvents, ResolveToTheSurfaceInterface)
{
    ScriptDocument doc;
    doc.setText(QStringLiteral("abc"));
    RichSurface w(doc);
    // The event is only built, not sent; the test asks which interface it would resolve to.
    QAccessibleTextCursorEvent moved(&w, 2);
    EXPECT_NE(dynamic_cast<SurfaceAccessible*>(moved.accessibleInterface()), nullptr);
    EXPECT_EQ(moved.accessibleInterface()->textInterface()->characterCount(), 3);
    QAccessibleTextInsertEvent inserted(&w, 1, QStringLiteral("x"));
    // Pointer equality: the event must lead to the very same interface as a direct query, not to a
    // second one for the same widget.
    EXPECT_EQ(inserted.accessibleInterface(), QAccessible::queryAccessibleInterface(&w));
}

} // namespace
