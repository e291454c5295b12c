// The completion list and the file-change bar of the built editor, read
// through the accessibility bus as a screen reader reads them while the
// keyboard stays in the text.

#include "accessibilitybus.h"
#include "editorfixture.h"
#include "polling.h"

#include <QFile>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>

using namespace zarntest;

namespace {

using Match = std::function<bool(const Accessible&)>;

const Accessible* findIn(const Accessible& a, const Match& match)
{
    if (match(a))
        return &a;
    for (const Accessible& child : a.children)
        if (const Accessible* found = findIn(child, match))
            return found;
    return nullptr;
}

// The whole tree, one object a line, for a failure's message.
void describe(const Accessible& a, int depth, QString* out)
{
    *out += QString(depth * 2, u' ') + QLatin1Char('[') + a.role + QStringLiteral("] ") + a.name
        + (a.showing ? QStringLiteral(" showing") : QString())
        + (a.selected ? QStringLiteral(" selected") : QString()) + QLatin1Char('\n');
    for (const Accessible& child : a.children)
        describe(child, depth + 1, out);
}

QString describe(const std::vector<Accessible>& windows)
{
    QString out;
    for (const Accessible& w : windows)
        describe(w, 0, &out);
    return out;
}

} // namespace

class EditorAssistOnTheBus : public EditorEndToEnd {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(EditorEndToEnd::SetUp());
        if (IsSkipped())
            return;
        if (!startAccessibilityBus())
            GTEST_SKIP() << "no accessibility bus (dbus-daemon, at-spi2-core are not installed)";
    }

    // Until a top-level window of the editor holds an object that `match`
    // takes, whose window `inWindow` takes; the last reading goes to
    // `seen` for the failure's message.
    std::optional<Accessible> waitOnBus(const Match& inWindow, const Match& match, QString* seen)
    {
        std::optional<Accessible> found;
        pollUntil(
            kStepMs,
            [&] {
                const std::vector<Accessible> windows = m_a11y->windows();
                *seen = describe(windows);
                for (const Accessible& w : windows)
                    if (inWindow(w))
                        if (const Accessible* a = findIn(w, match))
                            return bool(found = *a);
                return false;
            },
            100);
        return found;
    }

    QString mainTitle() const { return QStringLiteral("Zarn Edit - ") + m_script; }
};

TEST_F(EditorAssistOnTheBus, CompletionListIsReadWhileTheTextKeepsTheKeysAndTabTakesTheItem)
{
    const QByteArray original = readFile(m_script);
    ASSERT_TRUE(original.endsWith("/*\r\n"));
    ASSERT_NO_FATAL_FAILURE(startEditor());
    // On the empty last line, so the new line is all the completion's.
    ASSERT_NO_FATAL_FAILURE(pressInEditor({ QStringLiteral("ctrl+End") }));
    ASSERT_NO_FATAL_FAILURE(typeIntoEditor(QStringLiteral(" /ac")));

    // The list is a window of its own that shows its rows, the first one
    // chosen, though the keyboard never left the text.
    QString seen;
    const std::optional<Accessible> row = waitOnBus([](const Accessible& w) { return w.showing; },
        [](const Accessible& a) {
            return a.role == QLatin1String("list item") && a.name.startsWith(QLatin1String("/action"))
                && a.selected;
        },
        &seen);
    ASSERT_TRUE(row) << "no chosen /action row on the bus:\n" << qPrintable(seen);
    // Name, then the syntax line.
    EXPECT_TRUE(row->name.startsWith(QLatin1String("/action, /action ")))
        << "the row reads " << qPrintable(row->name);

    ASSERT_NO_FATAL_FAILURE(pressInEditor({ QStringLiteral("Tab") }));
    // The list's window stays mapped out of sight, so the menu would be
    // hard to tell from it among the popups: the keys save.
    ASSERT_NO_FATAL_FAILURE(pressInEditor({ QStringLiteral("ctrl+s") }));
    QByteArray saved;
    ASSERT_TRUE(pollUntil(kStepMs,
        [&] {
            saved = readFile(m_script);
            return saved != original;
        }))
        << "Ctrl+S wrote nothing; shown: " << qPrintable(describeScreen());
    ASSERT_TRUE(saved.startsWith(original)) << saved.right(200).constData();
    EXPECT_TRUE(saved.mid(original.size()).startsWith(" /action")) << saved.right(200).constData();
    EXPECT_FALSE(saved.contains(" /ac\r\n")) << "the typed word stayed beside the item";
}

TEST_F(EditorAssistOnTheBus, ChangeBarIsAnAlertInTheMainWindowAndTypingGoesOnIntoTheText)
{
    const QByteArray original = readFile(m_script);
    ASSERT_NO_FATAL_FAILURE(startEditor());

    // Replaced whole, as a program that saves safely does.
    const QString fresh = path("docs/greeter.new");
    ASSERT_TRUE(writeFile(fresh, "/var {outside} {1}\r\n"));
    ASSERT_TRUE(QFile::remove(m_script) && QFile::rename(fresh, m_script));

    const QString said
        = QStringLiteral("The file ") + m_script + QStringLiteral(" was changed by another program.");
    const auto inMain = [&](const Accessible& w) { return w.name.startsWith(mainTitle()); };
    const auto isBar = [&](const Accessible& a) {
        // Qt's name for the alert role.
        return a.role == QLatin1String("alert message") && a.name.startsWith(said);
    };
    QString seen;
    std::optional<Accessible> bar = waitOnBus(inMain, isBar, &seen);
    ASSERT_TRUE(bar) << "no alert '" << qPrintable(said) << "' in the main window:\n" << qPrintable(seen);
    EXPECT_EQ(bar->name, said);
    for (const char* caption : { "Reload", "Keep" })
        EXPECT_TRUE(findIn(*bar,
            [&](const Accessible& a) {
                return a.role == QLatin1String("push button") && a.name == QLatin1String(caption);
            }))
            << "no button " << caption << " in the bar:\n"
            << qPrintable(seen);

    // The letters go into the text, which the bar does not replace.
    ASSERT_NO_FATAL_FAILURE(typeIntoEditor(QStringLiteral("zq")));
    const QByteArray compiled = compileFromMenu();
    ASSERT_FALSE(HasFatalFailure());
    const QString typed = path("docs/typed.txt");
    ASSERT_TRUE(writeFile(typed, "zq" + original));
    EXPECT_EQ(compiled, compiledByTool(typed));
    bar = waitOnBus(inMain, isBar, &seen);
    EXPECT_TRUE(bar) << "the bar went away with the typing:\n" << qPrintable(seen);
}
