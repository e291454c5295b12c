/*
 * Checks a settings store that keeps its input as a list of lines, so that lines it doesn't
 * understand survive being read and written back. The first tests work in memory, from parse
 * through value and toggle changes to serialize; the later ones go through real files in a
 * temporary folder. Reads and writes report failure by their result and an error text, and a
 * failure must leave the other side, the file or the settings in memory, as it was.
 */
#include "document/filestore.h"
#include "settings/extrasettings.h"
#include "tempdir.h"

#include <QFile>
#include <gtest/gtest.h>

using zarn::ExtraSettings;

namespace {

TEST(ExtraSettings, KeepsEveryLineInOrderAndWritesCrLf)
{
    // CR LF, a lone LF and a lone CR each end a line, so CR CR LF holds an empty line. On writing,
    // every line gets CR LF, even a last one that had no ending, while blanks stay and a byte
    // order mark is dropped.
    const struct {
        QByteArray in;
        QByteArray out;
    } cases[] = {
        { "LineNumbers=True\r\nFutureKey=a=b\r\n", "LineNumbers=True\r\nFutureKey=a=b\r\n" },
        { "[Section]\r\n\r\n just text \r\n k = v \r\n", "[Section]\r\n\r\n just text \r\n k = v \r\n" },
        { "a=1\nb=2\rc=3", "a=1\r\nb=2\r\nc=3\r\n" },
        { "a=1\r\r\nb=", "a=1\r\n\r\nb=\r\n" },
        { "\xEF\xBB\xBFname=J\xC3\xB6rg \xE2\x82\xAC\r\n", "name=J\xC3\xB6rg \xE2\x82\xAC\r\n" },
        { "", "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExtraSettings::parse(c.in).serialize(), c.out) << c.in.toStdString();
}

TEST(ExtraSettings, ReadsTheLastLineOfAKeyAndSetsItInPlace)
{
    ExtraSettings s
        = ExtraSettings::parse("LineNumbers=False\r\nodd line\r\nLineNumbers=True\r\nname=J\xC3\xB6rg\r\n");
    EXPECT_EQ(s.value(u"name"), QStringLiteral("J\u00f6rg"));
    EXPECT_EQ(s.toggle(u"LineNumbers"), true);
    EXPECT_EQ(s.value(u"linenumbers"), std::nullopt) << "keys are case-sensitive";
    EXPECT_EQ(s.value(u"odd line"), std::nullopt) << "a line without = has no key";
    // When a key occurs twice, its last line is the one read and the one changed: the first
    // LineNumbers line stays in the output as it was. A key not yet present is added at the end.
    s.setToggle(QStringLiteral("LineNumbers"), false);
    s.setValue(QStringLiteral("New"), QStringLiteral("x=y"));
    EXPECT_EQ(s.serialize(),
        QByteArray("LineNumbers=False\r\nodd line\r\nLineNumbers=False\r\nname=J\xC3\xB6rg\r\nNew=x=y\r\n"));
    s.setToggle(QStringLiteral("LineNumbers"), true);
    EXPECT_TRUE(s.serialize().contains("\r\nLineNumbers=True\r\nname"));
}

TEST(ExtraSettings, TogglesReadAsTheSettingsFileDoes)
{
    // Words count in any case and numbers by being zero or not. Anything else gives no value,
    // which callers can tell apart from false.
    const struct {
        const char* value;
        std::optional<bool> on;
    } cases[] = {
        { "True", true },
        { "false", false },
        { "TRUE", true },
        { "0", false },
        { "-1", true },
        { "yes", std::nullopt },
        { "", std::nullopt },
    };
    for (const auto& c : cases) {
        const ExtraSettings s = ExtraSettings::parse(QByteArray("k=") + c.value);
        EXPECT_EQ(s.toggle(u"k"), c.on) << c.value;
    }
    const ExtraSettings none;
    EXPECT_EQ(none.toggle(u"k"), std::nullopt);
    // The second argument is the result for a key that is missing.
    EXPECT_TRUE(none.toggle(u"k", true));
    ExtraSettings s;
    s.setToggle(QStringLiteral("a"), true);
    s.setToggle(QStringLiteral("b"), false);
    EXPECT_EQ(s.serialize(), QByteArray("a=True\r\nb=False\r\n"));
}

TEST(ExtraSettings, LiesBesideTheSettingsFile)
{
    // Only the folder is taken from the given path. The file name is fixed, so even mine.ini leads
    // to Zarn_Edit.extra.ini.
    EXPECT_EQ(ExtraSettings::pathBeside(QStringLiteral("/opt/zarn/Zarn_Edit.ini")),
        QStringLiteral("/opt/zarn/Zarn_Edit.extra.ini"));
    EXPECT_EQ(ExtraSettings::pathBeside(QStringLiteral("/home/joe/.config/zarn/mine.ini")),
        QStringLiteral("/home/joe/.config/zarn/Zarn_Edit.extra.ini"));
    EXPECT_EQ(
        ExtraSettings::pathBeside(QStringLiteral("Zarn_Edit.ini")), QStringLiteral("Zarn_Edit.extra.ini"));
}

// ---- the file ----------------------------------------------------------------

TEST(ExtraSettingsFile, AMissingFileReadsAsEmpty)
{
    zarntest::TempDir dir;
    // Starts with a line in it, so the test sees that reading a missing file empties the settings
    // and still counts as success.
    ExtraSettings s = ExtraSettings::parse("a=1");
    QString error;
    EXPECT_TRUE(s.read(dir.file(QStringLiteral("Zarn_Edit.extra.ini")), &error));
    EXPECT_TRUE(s.isEmpty());
    EXPECT_TRUE(error.isEmpty());
}

TEST(ExtraSettingsFile, UnknownKeysSurviveARunOfTheProgram)
{
    zarntest::TempDir dir;
    const QByteArray before = "FromALaterVersion=42\r\n; a remark\r\nLineNumbers=False\r\n";
    const QString path = dir.write(QStringLiteral("Zarn_Edit.extra.ini"), before);
    ExtraSettings s;
    ASSERT_TRUE(s.read(path));
    EXPECT_EQ(s.toggle(u"LineNumbers"), false);
    s.setToggle(QStringLiteral("LineNumbers"), true);
    QString error;
    ASSERT_TRUE(s.write(path, &error)) << error.toStdString();
    EXPECT_EQ(zarntest::TempDir::read(path), "FromALaterVersion=42\r\n; a remark\r\nLineNumbers=True\r\n");
    ExtraSettings again;
    ASSERT_TRUE(again.read(path));
    EXPECT_EQ(again.serialize(), zarntest::TempDir::read(path));
}

TEST(ExtraSettingsFile, AFailedWriteLeavesTheOldFileAndAFailedReadTheSettings)
{
    zarntest::TempDir dir;
    const QString path = dir.write(QStringLiteral("Zarn_Edit.extra.ini"), "LineNumbers=False\r\n");
    // The fault stays set for every later write until it is cleared, so it is removed right after
    // the one write that should fail.
    zarn::filestore::setWriteFaultForTesting(
        [](const QString&) { return QStringLiteral("no space left on device"); });
    ExtraSettings s = ExtraSettings::parse("LineNumbers=True");
    QString error;
    EXPECT_FALSE(s.write(path, &error));
    zarn::filestore::setWriteFaultForTesting({});
    EXPECT_EQ(error, QStringLiteral("no space left on device"));
    EXPECT_EQ(zarntest::TempDir::read(path), "LineNumbers=False\r\n");

    error.clear();
    // Reading a folder fails, unlike reading a missing file, and so the settings already held must
    // remain.
    EXPECT_FALSE(s.read(dir.path(), &error)) << "a folder is no settings file";
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(s.toggle(u"LineNumbers"), true);
}

} // namespace
