// The Find and Replace dialogs over a real main window: where the keyboard
// goes, what the editor shows beside the dialog, and how the dialogs read.
#include "app/frmmain.h"
#include "app/menucommands.h"
#include "document/scriptdocument.h"
#include "platform/richsurface.h"
#include "scriptedprompter.h"
#include "search/dlgfind.h"
#include "search/dlgreplace.h"
#include "search/keepclear.h"
#include "tempdir.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>

using namespace zarn;

namespace {

// Runs the Find and Replace dialogs as children of a real main window, for what a fake host cannot
// show: keyboard focus, scrolling, layout and accessible names. The fixture shows the window and
// waits until it is active; open() triggers the menu action and fetches the dialog by its object
// name, and small helpers hide which of the two it is. Tests that open a dialog repeatedly close
// it and flush deferred deletes before the next round.
enum class Kind { Find, Replace };

const char* nameOf(Kind k)
{
    return k == Kind::Find ? "Find" : "Replace";
}

// Runs a hook at each question, before answering it.
class HookedPrompter : public ScriptedPrompter {
public:
    MsgAnswer message(const QString& prompt, MsgStyle style, const QString& title) override
    {
        // Called while the scan is still waiting for its answer, so the hook sees the editor as
        // the user would when reading the question.
        if (whileAsking)
            whileAsking(prompt);
        return ScriptedPrompter::message(prompt, style, title);
    }
    std::function<void(const QString&)> whileAsking;
};

class SearchWindows : public ::testing::Test {
protected:
    void SetUp() override
    {
        w = std::make_unique<frmMain>(StartupOptions { dir.path(), {} });
        w->move(40, 30);
        w->resize(760, 620);
        w->show();
        // Focus and key tests mean nothing until the window system has activated the window.
        ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    }
    void TearDown() override
    {
        // As the main window's close does, the dialogs go first.
        for (QDialog* d : w->findChildren<QDialog*>(Qt::FindDirectChildrenOnly))
            delete d;
        w.reset();
        // Clears deletes still pending from closed dialogs, so that none is delivered during a
        // later test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    QDialog* open(Kind k)
    {
        w->menus().action(QString::fromLatin1(k == Kind::Find ? "mnuFind" : "mnuReplace"))->trigger();
        // The cast on one branch gives both the common type QDialog*, which the conditional
        // operator needs.
        QDialog* d = k == Kind::Find
            ? static_cast<QDialog*>(w->findChild<dlgFind*>(QStringLiteral("dlgFind")))
            : w->findChild<dlgReplace*>(QStringLiteral("dlgReplace"));
        EXPECT_TRUE(d);
        return d;
    }
    static QLineEdit* searchBox(QDialog* d)
    {
        if (auto* find = qobject_cast<dlgFind*>(d))
            return find->txtFind();
        // A dialog that is not dlgFind is taken to be dlgReplace without a check, so a third kind
        // would need its own branch here.
        return static_cast<dlgReplace*>(d)->txtFindString();
    }
    static QPushButton* originButton(QDialog* d)
    {
        if (auto* find = qobject_cast<dlgFind*>(d))
            return find->btnOrigin();
        return static_cast<dlgReplace*>(d)->btnOrigin();
    }
    // A tool window counts as active beside its active main window, so the
    // window with the keyboard is asked of the window system.
    static bool hasKeyboard(QWidget* window)
    {
        // Focus changes arrive from the window system with a delay, so this polls for up to a
        // second.
        return QTest::qWaitFor(
            [&] { return QGuiApplication::focusWindow() == window->windowHandle(); }, 1000);
    }
    // In screen coordinates, to be compared directly with the frame of the dialog, a window of its
    // own.
    QRect viewRect() const
    {
        QWidget* v = w->editor().viewport();
        return QRect(v->mapToGlobal(QPoint()), v->size());
    }

    // Declared before the window, so the directory outlives it.
    zarntest::ProgramDir dir;
    HookedPrompter prompter;
    std::unique_ptr<frmMain> w;
};

TEST_F(SearchWindows, OriginHandsTheKeyboardToTheEditor)
{
    for (const Kind k : { Kind::Find, Kind::Replace }) {
        SCOPED_TRACE(nameOf(k));
        w->document().setText(QStringLiteral("one two one"));
        // The caret at opening is the origin that the button must return to.
        w->editor().setSelStart(4);
        QPointer<QDialog> d = open(k);
        ASSERT_TRUE(d);
        ASSERT_TRUE(hasKeyboard(d));
        // Moves the selection away first: if Origin failed to restore the caret, the typed letter
        // would replace the last "one".
        w->editor().select(8, 3);
        QTest::mouseClick(originButton(d), Qt::LeftButton);
        EXPECT_TRUE(hasKeyboard(w.get()));
        ASSERT_EQ(QApplication::focusWidget(), &w->editor());
        // Typed into whatever holds the focus. The "x" in front of "two" shows that both the caret
        // and the keyboard came back to the editor.
        QTest::keyClick(QApplication::focusWidget(), 'x');
        EXPECT_EQ(w->document().text(), QStringLiteral("one xtwo one"));
        EXPECT_TRUE(d->isVisible());
        d->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(SearchWindows, AMatchUnderTheDialogIsScrolledClearOfIt)
{
    QString text;
    // Each line has a word of its own, and the closing x keeps "w1x" from matching inside "w10x".
    for (int i = 0; i < 300; ++i)
        text += QStringLiteral("line %1 w%1x\r\n").arg(i);
    // Where the dialog stands over the view, as a share of the view's height.
    for (const double at : { 0.1, 0.45, 0.8 }) {
        for (const Kind k : { Kind::Find, Kind::Replace }) {
            SCOPED_TRACE(std::string(nameOf(k)) + " at " + std::to_string(at));
            w->document().setText(text);
            w->editor().setSelStart(0);
            QPointer<QDialog> d = open(k);
            ASSERT_TRUE(d);
            const QRect view = viewRect();
            d->move(view.left() + 40, view.top() + int(view.height() * at));
            QScrollBar* bar = w->editor().verticalScrollBar();
            // Half way down, the view has room to scroll in either direction.
            bar->setValue(bar->maximum() / 2);
            // The line under the middle of the dialog.
            const QPoint under = w->editor().viewport()->mapFromGlobal(d->frameGeometry().center());
            const int line = w->editor().cursorForPosition(under).blockNumber();
            const QString word = QStringLiteral("w%1x").arg(line);
            searchBox(d)->setText(word);
            std::optional<QRect> asked;
            // Replace has to be measured while its question is open, when the user needs to see
            // the match. Find asks nothing, so its rectangle is taken after the click instead.
            prompter.whileAsking = [&](const QString& prompt) {
                if (prompt == QLatin1String("Replace This Entry?"))
                    asked = search::selectionRect(w->editor());
            };
            prompter.reset();
            // Cancel leaves the entry selected and the text unchanged, so the selection check
            // below works for both dialogs.
            prompter.answer(MsgAnswer::Cancel);
            if (k == Kind::Find)
                QTest::mouseClick(static_cast<dlgFind*>(d.data())->btnFindNext(), Qt::LeftButton);
            else
                QTest::mouseClick(static_cast<dlgReplace*>(d.data())->btnStep0(), Qt::LeftButton);
            // The hook refers to the local variable asked, so it must go before that variable
            // does.
            prompter.whileAsking = nullptr;
            ASSERT_EQ(w->editor().selText(), word);
            const QRect match = asked.value_or(search::selectionRect(w->editor()));
            EXPECT_FALSE(match.intersects(d->frameGeometry()));
            // Being clear of the dialog is not enough, as a match scrolled out of sight would be
            // too.
            EXPECT_TRUE(view.contains(match));
            d->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
}

TEST_F(SearchWindows, CheckBoxCaptionsShowWhole)
{
    const QFont standard = QApplication::font();
    // Both dialogs refuse to open over an empty document.
    w->document().setText(QStringLiteral("text"));
    // 0 stands for the standard font; 14 points tests the layout with a fixed size of its own.
    for (const int points : { 0, 14 }) {
        QFont f = standard;
        if (points > 0)
            f.setPointSize(points);
        // Set before the dialog is opened, so that it is built and laid out with this font.
        QApplication::setFont(f);
        for (const Kind k : { Kind::Find, Kind::Replace }) {
            SCOPED_TRACE(std::string(nameOf(k)) + " " + std::to_string(points));
            QPointer<QDialog> d = open(k);
            ASSERT_TRUE(d);
            const auto boxes = d->findChildren<QCheckBox*>();
            ASSERT_FALSE(boxes.isEmpty());
            for (QCheckBox* box : boxes) {
                SCOPED_TRACE(box->text().toStdString());
                // The size hint is the room the box and its whole caption need in the current
                // font.
                EXPECT_GE(box->width(), box->sizeHint().width());
                EXPECT_TRUE(d->rect().contains(box->geometry()));
                for (QWidget* other : d->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                    if (other != box && other->isVisible())
                        EXPECT_FALSE(other->geometry().intersects(box->geometry()))
                            << other->objectName().toStdString();
            }
            d->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    // The font belongs to the whole application and would otherwise carry over into later tests.
    QApplication::setFont(standard);
}

TEST_F(SearchWindows, SearchBoxesHaveNames)
{
    w->document().setText(QStringLiteral("text"));
    const std::pair<Kind, QString> cases[] = {
        { Kind::Find, QStringLiteral("Find") },
        { Kind::Replace, QStringLiteral("Find String:") },
    };
    // The Find dialog is still open when Replace opens; TearDown deletes both.
    for (const auto& [k, name] : cases) {
        QDialog* d = open(k);
        ASSERT_TRUE(d);
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(searchBox(d));
        ASSERT_TRUE(iface);
        // This is the name a screen reader gets for the field. For Replace it is the text of the
        // label in front.
        EXPECT_EQ(iface->text(QAccessible::Name), name) << nameOf(k);
    }
}

} // namespace
