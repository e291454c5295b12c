/*
 * Checks where the program keeps its settings: beside itself in a build folder, or under the
 * user's configuration home when a marker file shows it is installed. Each test gets a fresh
 * program folder and points XDG_CONFIG_HOME into a scratch home, then compares two lookups.
 * settingsFilePath() gives the file to save to and seeds it from the shipped one if absent;
 * settingsFileToRead() creates nothing. Checks on the reader before seeding must therefore come
 * first.
 */
#include "document/filestore.h"
#include "settings/settingslocation.h"
#include "tempdir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>
#include <gtest/gtest.h>

using namespace zarn::settingslocation;
using zarntest::TempDir;

namespace {

const QByteArray kShipped = "[Misc]\r\nCommandCharacter=/\r\n";

// A program folder and a configuration home of its own, so nothing reaches
// the real ~/.config.
class SettingsLocationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // An unset variable and an empty one both read as an empty array, so the flag is kept to
        // tell TearDown() whether to restore or unset.
        m_savedConfigHome = qgetenv("XDG_CONFIG_HOME");
        m_hadConfigHome = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
        useConfigHome(home.file(QStringLiteral("config")));
        program.write(QLatin1String(kSettingsFileName), kShipped);
    }
    void TearDown() override
    {
        // The write fault is set through a free function and would outlive the fixture, so it is
        // cleared here for the tests that follow.
        zarn::filestore::setWriteFaultForTesting({});
        if (m_hadConfigHome)
            qputenv("XDG_CONFIG_HOME", m_savedConfigHome);
        else
            qunsetenv("XDG_CONFIG_HOME");
    }

    // Changes only the environment and creates no folder, which is what lets configTouched()
    // notice the code under test making one.
    static void useConfigHome(const QString& path) { qputenv("XDG_CONFIG_HOME", QFile::encodeName(path)); }
    void install() const { program.write(QLatin1String(kInstalledMarker), "installed\n"); }
    QString shipped() const { return program.file(QLatin1String(kSettingsFileName)); }
    QString userFile() const { return home.file(QStringLiteral("config/zarn-edit/Zarn_Edit.ini")); }
    // True once the top folder exists, even if empty. It also covers deeper homes such as
    // config/not/yet/made, since making those makes config first.
    bool configTouched() const { return QFileInfo::exists(home.file(QStringLiteral("config"))); }

    TempDir program;
    TempDir home;

private:
    QByteArray m_savedConfigHome;
    bool m_hadConfigHome = false;
};

TEST_F(SettingsLocationTest, OnlyAMarkerFileMarksAnInstalledProgram)
{
    EXPECT_FALSE(isInstalledProgram(program.path()));
    QDir(program.path()).mkdir(QLatin1String(kInstalledMarker));
    EXPECT_FALSE(isInstalledProgram(program.path())) << "a folder of that name is no marker";
    // The folder has to go before install() can write a file of the same name.
    QDir(program.path()).rmdir(QLatin1String(kInstalledMarker));
    install();
    EXPECT_TRUE(isInstalledProgram(program.path()));
    EXPECT_TRUE(isInstalledProgram(program.path() + u'/')) << "a trailing slash";
}

// A build folder keeps its file beside the programs, even when the user has
// an installed copy's settings.
TEST_F(SettingsLocationTest, ABuildFolderUsesItsOwnFileAndTouchesNoConfiguration)
{
    // A preset text shows that the build folder case leaves the error argument alone, which an
    // empty string could not.
    QString error = QStringLiteral("untouched");
    EXPECT_EQ(settingsFilePath(program.path(), &error), shipped());
    EXPECT_EQ(settingsFileToRead(program.path()), shipped());
    EXPECT_EQ(error, QStringLiteral("untouched"));
    EXPECT_FALSE(configTouched());

    // TempDir::write() makes no folders, so the path is made first.
    QDir().mkpath(QFileInfo(userFile()).absolutePath());
    home.write(QStringLiteral("config/zarn-edit/Zarn_Edit.ini"), kShipped);
    EXPECT_EQ(settingsFilePath(program.path(), &error), shipped());
    EXPECT_EQ(settingsFileToRead(program.path()), shipped());
}

TEST_F(SettingsLocationTest, AnInstalledProgramSeedsTheUsersFileOnce)
{
    install();
    // Several missing levels, so seeding has to create the whole chain of folders and not just the
    // last one.
    useConfigHome(home.file(QStringLiteral("config/not/yet/made")));
    const QString user = home.file(QStringLiteral("config/not/yet/made/zarn-edit/Zarn_Edit.ini"));
    EXPECT_EQ(userSettingsFile(), user);
    EXPECT_EQ(settingsFileToRead(program.path()), shipped()) << "the reader stands in the shipped file";
    EXPECT_FALSE(configTouched()) << "and makes nothing";

    QString error;
    EXPECT_EQ(settingsFilePath(program.path(), &error), user);
    EXPECT_TRUE(error.isEmpty()) << qPrintable(error);
    EXPECT_EQ(TempDir::read(user), kShipped);
    // Hidden files are counted too, so a leftover temporary file with a leading dot would make the
    // count 2.
    EXPECT_EQ(QDir(QFileInfo(user).absolutePath()).entryList(QDir::Files | QDir::Hidden).size(), 1)
        << "no temporary file left";

    // The user's own settings are never replaced by the shipped ones.
    home.write(
        QStringLiteral("config/not/yet/made/zarn-edit/Zarn_Edit.ini"), "[Misc]\r\nCommandCharacter=#\r\n");
    // The shipped file now says ! and the user's #, while the seed was /, so the content read
    // below tells which file it came from.
    program.write(QLatin1String(kSettingsFileName), "[Misc]\r\nCommandCharacter=!\r\n");
    EXPECT_EQ(settingsFilePath(program.path(), &error), user);
    EXPECT_EQ(settingsFileToRead(program.path()), user);
    EXPECT_EQ(TempDir::read(user), QByteArray("[Misc]\r\nCommandCharacter=#\r\n"));
    EXPECT_TRUE(error.isEmpty());
}

// Each failure still names the user's file, so the editor starts with its
// defaults and saves there at close.
TEST_F(SettingsLocationTest, AFailedSeedIsReportedAndThePathStillGiven)
{
    struct Case {
        const char* name;
        std::function<void(const TempDir& program, const TempDir& home)> arrange;
        QString error; // %1 the shipped file; empty: any reason
    };
    // Each arrange step runs after the shipped file and the marker are in place, so it only has to
    // break one thing.
    const Case cases[] = {
        { "shipped file missing",
            [](const TempDir& p, const TempDir&) { QFile::remove(p.file(QLatin1String(kSettingsFileName))); },
            QStringLiteral("%1: not found") },
        { "a file where the folder goes",
            [](const TempDir&, const TempDir& h) { h.write(QStringLiteral("config"), "not a folder"); }, {} },
        { "the write fails",
            [](const TempDir&, const TempDir&) {
                zarn::filestore::setWriteFaultForTesting(
                    [](const QString&) { return QStringLiteral("disk full"); });
            },
            QStringLiteral("disk full") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // New folders for each case, so a removed shipped file or a blocked config path does not
        // carry over to the next one.
        const TempDir caseProgram;
        const TempDir caseHome;
        caseProgram.write(QLatin1String(kSettingsFileName), kShipped);
        // An empty marker is enough here: its presence counts, not its content.
        caseProgram.write(QLatin1String(kInstalledMarker), "");
        useConfigHome(caseHome.file(QStringLiteral("config")));
        c.arrange(caseProgram, caseHome);
        const QString user = caseHome.file(QStringLiteral("config/zarn-edit/Zarn_Edit.ini"));
        QString error;
        EXPECT_EQ(settingsFilePath(caseProgram.path(), &error), user);
        // Cleared inside the loop, right after the call it is meant for, so that a case added
        // later starts without it.
        zarn::filestore::setWriteFaultForTesting({});
        EXPECT_FALSE(error.isEmpty());
        // "%1: not found" becomes the shipped file's path followed by ": not found", while "disk
        // full" has no %1 and passes through replace() unchanged.
        if (!c.error.isEmpty())
            EXPECT_EQ(error,
                QString(c.error).replace(
                    QStringLiteral("%1"), caseProgram.file(QLatin1String(kSettingsFileName))));
        EXPECT_FALSE(QFileInfo(user).isFile()) << "no part-made file";
    }
}

} // namespace
