// Characters outside the Basic Multilingual Plane are two UTF-16 units: the
// window must treat each pair as one character wherever a user meets it.
#include "app/frmmain.h"
#include "document/scriptdocument.h"
#include "platform/richsurface.h"
#include "scriptedprompter.h"
#include "tempdir.h"

#include <QApplication>
#include <QFile>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

using namespace zarn;

namespace {

const QString kGrin = QString::fromUcs4(U"\U0001F600");

class Surrogates : public ::testing::Test {
protected:
    void SetUp() override
    {
        w = std::make_unique<frmMain>(StartupOptions { dir.path(), {} });
        w->show();
        w->editor().setFocus();
    }
    void type(const QString& text)
    {
        // One key event for the whole character, as a keyboard or an input
        // method sends it.
        QTest::sendKeyEvent(QTest::Click, &w->editor(), Qt::Key_unknown, text, Qt::NoModifier);
        QApplication::processEvents();
    }
    void key(Qt::Key k)
    {
        QTest::keyClick(&w->editor(), k);
        QApplication::processEvents();
    }
    int caret() const { return w->editor().selStart(); }

    zarntest::ProgramDir dir;
    ScriptedPrompter prompter;
    std::unique_ptr<frmMain> w;
};

TEST_F(Surrogates, APairIsTypedColouredAndFontedAsOneCharacter)
{
    for (const QString& t : { QStringLiteral("a"), kGrin, QStringLiteral("b") })
        type(t);
    ScriptDocument& d = w->document();
    ASSERT_EQ(d.text(), QStringLiteral("a") + kGrin + QStringLiteral("b"));
    EXPECT_EQ(d.colors().colorAt(1), d.colors().colorAt(2));
    EXPECT_EQ(d.formatRuns().formatAt(1), d.formatRuns().formatAt(2));

    // A colour given to a selection made with the keys covers the pair.
    key(Qt::Key_Home);
    key(Qt::Key_Right);
    QTest::keyClick(&w->editor(), Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(w->editor().selLength(), 2);
    w->editor().setSelColor(colorValue(10, 200, 30));
    EXPECT_EQ(d.colors().colorAt(1), colorValue(10, 200, 30));
    EXPECT_EQ(d.colors().colorAt(2), colorValue(10, 200, 30));
    EXPECT_EQ(d.colors().runs(0, 4).size(), 3u) << "one run for the pair";
}

TEST_F(Surrogates, TheCaretStepsOverAPairAndDeletingRemovesItWhole)
{
    w->document().setText(QStringLiteral("a") + kGrin + QStringLiteral("b"));
    w->editor().select(0, 0);
    key(Qt::Key_Right);
    EXPECT_EQ(caret(), 1);
    key(Qt::Key_Right);
    EXPECT_EQ(caret(), 3) << "never between the halves";
    key(Qt::Key_Left);
    EXPECT_EQ(caret(), 1);

    key(Qt::Key_Delete);
    EXPECT_EQ(w->document().text(), QStringLiteral("ab"));
    w->document().setText(QStringLiteral("a") + kGrin + QStringLiteral("b"));
    w->editor().select(3, 0);
    key(Qt::Key_Backspace);
    EXPECT_EQ(w->document().text(), QStringLiteral("ab"));
    EXPECT_EQ(w->document().colors().size(), 2);
}

TEST_F(Surrogates, FindMatchesThePairWhole)
{
    const QString other = QString::fromUcs4(U"\U0001F601"); // same high half
    w->document().setText(other + QStringLiteral(" x") + kGrin);
    EXPECT_EQ(w->document().find(kGrin, 0), 4);
    EXPECT_EQ(w->document().find(kGrin, 0, -1, ScriptDocument::MatchCase), 4);
    EXPECT_EQ(w->document().find(kGrin.left(1) + QStringLiteral("?"), 0), -1);
}

// A Windows-1252 file that gains a character the code page lacks is saved
// as UTF-8, the pair as one four-byte sequence.
TEST_F(Surrogates, APlainSaveInACodePageWithoutThePairTurnsToUtf8)
{
    const QString path = dir.path() + QStringLiteral("/cafe.txt");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("caf\xE9");
    }
    ScriptDocument& d = w->document();
    ASSERT_TRUE(d.loadFile(path).ok);
    ASSERT_EQ(d.text(), QStringLiteral("caf\u00E9"));
    d.replace(d.length(), 0, kGrin);
    ASSERT_TRUE(d.saveFile(path, SaveType::Plain).ok);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("caf\xC3\xA9\xF0\x9F\x98\x80"));
}

} // namespace
