// A line too long to lay out at every key is shown as several blocks: the
// cuts between them are on screen only, and no key, copy, colour, number or
// accessible reading may see them.
#include "document/charformat.h"
#include "document/scriptdocument.h"
#include "platform/richsurface.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QPlainTextEdit>
#include <QRandomGenerator>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <gtest/gtest.h>

using zarn::RichSurface;
using zarn::ScriptDocument;
using zarn::SoftBreaks;

namespace {

QString longLine()
{
    QString line;
    for (int i = 0; line.size() < 2 * SoftBreaks::kLongest; ++i)
        line += QStringLiteral("w%1 ").arg(i % 10);
    return line;
}

class LongLine : public ::testing::Test {
protected:
    void SetUp() override
    {
        text = QStringLiteral("short\r\n") + longLine() + QStringLiteral("\r\nend");
        doc.setText(text);
        w.setLineWrapMode(QPlainTextEdit::NoWrap);
        w.resize(600, 400);
        w.show();
        QApplication::processEvents();
        cut = doc.firstBlockOfLine(1).next();
        ASSERT_TRUE(doc.continuesLine(cut));
    }
    // The caret at a view position, as a click would put it.
    void caretAt(int view)
    {
        QTextCursor c = w.textCursor();
        c.setPosition(view);
        w.setTextCursor(c);
    }
    ScriptDocument doc;
    RichSurface w { doc };
    QString text;
    QTextBlock cut; // the first block that continues the long line
};

TEST_F(LongLine, KeysActOnTheCharactersEitherSideOfACut)
{
    struct Case {
        const char* name;
        bool above; // caret at the end of the block above, else at the cut's start
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int removedAt; // offset from the cut of the character the key deletes, or none
        int caret; // the caret after, from the cut
        int selected;
    };
    const int none = 99;
    const Case cases[] = {
        { "Backspace below", false, Qt::Key_Backspace, Qt::NoModifier, -1, -1, 0 },
        { "Delete above", true, Qt::Key_Delete, Qt::NoModifier, 0, 0, 0 },
        { "Left below", false, Qt::Key_Left, Qt::NoModifier, none, -1, 0 },
        { "Right above", true, Qt::Key_Right, Qt::NoModifier, none, 1, 0 },
        { "Shift+Left below", false, Qt::Key_Left, Qt::ShiftModifier, none, -1, 1 },
        { "Shift+Right above", true, Qt::Key_Right, Qt::ShiftModifier, none, 0, 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        doc.setText(text);
        cut = doc.firstBlockOfLine(1).next();
        caretAt(c.above ? cut.position() - 1 : cut.position());
        const int at = w.selStart();
        QTest::keyClick(&w, c.key, c.modifiers);
        QString expected = text;
        if (c.removedAt != none)
            expected.remove(at + c.removedAt, 1);
        EXPECT_EQ(doc.text(), expected);
        EXPECT_EQ(doc.lineCount(), 3);
        EXPECT_EQ(w.selStart(), at + c.caret);
        EXPECT_EQ(w.selLength(), c.selected);
    }
}

// The same keys typed into the view and into a bare QPlainTextEdit holding the
// same text without cuts leave the same text and caret after every key.
TEST_F(LongLine, RandomKeysNearACutDoWhatTheyDoWithoutIt)
{
    QPlainTextEdit bare;
    bare.setPlainText(QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    bare.show();
    const int start = doc.viewToOffset(cut.position());
    caretAt(cut.position());
    QTextCursor c = bare.textCursor();
    c.setPosition(start - 1); // one break before it
    bare.setTextCursor(c);
    struct Key {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    };
    const Key keys[] = { { Qt::Key_Left, Qt::NoModifier }, { Qt::Key_Right, Qt::NoModifier },
        { Qt::Key_Left, Qt::ShiftModifier }, { Qt::Key_Right, Qt::ShiftModifier },
        { Qt::Key_Backspace, Qt::NoModifier }, { Qt::Key_Delete, Qt::NoModifier },
        { Qt::Key_X, Qt::NoModifier }, { Qt::Key_Space, Qt::NoModifier } };
    QRandomGenerator rng(7);
    for (int step = 0; step < 600; ++step) {
        const Key k = keys[rng.bounded(int(std::size(keys)))];
        for (QWidget* target : { static_cast<QWidget*>(&w), static_cast<QWidget*>(&bare) })
            QTest::keyClick(target, k.key, k.modifiers);
        const QString plain = bare.toPlainText();
        ASSERT_EQ(doc.text(), QString(plain).replace(QLatin1Char('\n'), QStringLiteral("\r\n"))) << step;
        const QTextCursor b = bare.textCursor();
        const auto offset
            = [&plain](int position) { return position + int(plain.left(position).count(u'\n')); };
        ASSERT_EQ(w.selStart(), offset(b.selectionStart())) << step;
        ASSERT_EQ(w.selLength(), offset(b.selectionEnd()) - offset(b.selectionStart())) << step;
    }
    EXPECT_LT(doc.lineCount(), doc.textDocument()->blockCount()) << "still cut";
}

TEST_F(LongLine, SelectionCopyAndColourAcrossACutAreTheText)
{
    const int at = doc.viewToOffset(cut.position());
    w.select(at - 3, 6);
    EXPECT_EQ(w.selText(), text.mid(at - 3, 6));
    QGuiApplication::clipboard()->clear();
    w.copy();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), text.mid(at - 3, 6));

    const zarn::ColorValue red = zarn::colorValue(200, 0, 0);
    w.setSelColor(red);
    const int position = doc.toPosition(at);
    for (int p = position - 4; p < position + 4; ++p)
        EXPECT_EQ(doc.colors().colorAt(p) == red, p >= position - 3 && p < position + 3) << p;
    // The block below the cut shows its first three characters red.
    w.viewport()->repaint();
    bool redFromItsStart = false;
    for (const QTextLayout::FormatRange& r : cut.layout()->formats())
        redFromItsStart = redFromItsStart
            || (r.start == 0 && r.length == 3 && r.format.foreground().color() == zarn::toQColor(red));
    EXPECT_TRUE(redFromItsStart);
}

TEST_F(LongLine, TheGutterNumbersLinesAndTypingKeepsBlocksBounded)
{
    w.setLineNumbers(true);
    QApplication::processEvents();
    w.gutter()->repaint();
    const RichSurface::PaintedNumbers n = w.paintedNumbers();
    EXPECT_EQ(n.first, 1);
    EXPECT_EQ(n.last, 3);
    EXPECT_EQ(n.count, 3);

    caretAt(doc.firstBlockOfLine(2).position() - 1); // the long line's end
    const QString typed(SoftBreaks::kLongest, QLatin1Char('k'));
    for (int i = 0; i < typed.size(); i += 512)
        w.typeNow(typed.mid(i, 512));
    EXPECT_EQ(doc.text(), QString(text).insert(text.size() - 5, typed));
    for (QTextBlock b = doc.textDocument()->firstBlock(); b.isValid(); b = b.next())
        EXPECT_LE(b.length() - 1, SoftBreaks::kLongest);
    EXPECT_EQ(doc.lineCount(), 3);
}

TEST_F(LongLine, TheAccessibleTextHasNoCut)
{
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&w);
    ASSERT_TRUE(iface && iface->textInterface());
    QAccessibleTextInterface* t = iface->textInterface();
    const QString raw = doc.rawText();
    EXPECT_EQ(t->characterCount(), raw.size());
    const int position = doc.rawPosition(cut.position());
    EXPECT_EQ(t->text(position - 3, position + 3), raw.mid(position - 3, 6));
    caretAt(cut.position());
    EXPECT_EQ(t->cursorPosition(), position);
}

} // namespace
