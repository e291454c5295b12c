// Builds the Debian package from this build folder with cpack, unpacks it
// with dpkg-deb and checks what a user gets: the layout, the links, the
// control fields, the desktop entry, and both programs run from their links
// with a configuration home of their own.

#include "settings/settingslocation.h"
#include "tempdir.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>

using zarntest::TempDir;

namespace {

// Has no leading slash, because it is joined to the folder the package was unpacked in and
// compared with relative paths.
const QString kProgramDir = QStringLiteral("usr/lib/zarn-edit");

struct Ran {
    int exitCode = -1; // -1: did not start, crashed or timed out
    QByteArray out;
    QByteArray err;
};

// Runs a program to its end and collects both outputs. An empty environment means the child
// inherits the test's own. On any failure the result keeps exit code -1 and empty output, so
// callers need only compare the exit code.
Ran run(const QString& program, const QStringList& args, const QProcessEnvironment& env = {})
{
    QProcess p;
    if (!env.isEmpty())
        p.setProcessEnvironment(env);
    p.start(program, args);
    Ran r;
    // The 60 seconds apply to the run after the start. The exit status is checked as well because
    // a crashed process also counts as finished.
    if (!p.waitForStarted() || !p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit)
        return r;
    r.exitCode = p.exitCode();
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

// Built once for all tests: cpack takes a few seconds.
struct Package {
    // Holds both the package and the unpacked tree, so it has to live as long as any test reads
    // them.
    TempDir dir;
    QString deb;
    QString root; // where the package was unpacked
    QString skipReason;
    QString failure;

    // Leaves one of three states: skipReason set, failure set, or both empty with root ready to
    // use. Fatal gtest assertions cannot be used in a constructor, so the outcome is stored and
    // SetUp reports it.
    Package()
    {
        // With both tools missing, the reason names the last one.
        for (const char* tool : { "dpkg-deb", "dpkg-shlibdeps" })
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                skipReason = QStringLiteral("%1 is not installed (dpkg-dev)").arg(QLatin1String(tool));
        if (!skipReason.isEmpty())
            return;
        // The output goes to a fresh folder under dir instead of the build folder, so a package
        // left by an earlier build cannot be counted or tested.
        const Ran packed = run(QStringLiteral(ZARN_CPACK),
            { QStringLiteral("-G"), QStringLiteral("DEB"), QStringLiteral("--config"),
                QStringLiteral(ZARN_BUILD_DIR "/CPackConfig.cmake"), QStringLiteral("-B"),
                dir.file(QStringLiteral("out")) });
        const QStringList debs = QDir(dir.file(QStringLiteral("out"))).entryList({ QStringLiteral("*.deb") });
        if (packed.exitCode != 0 || debs.size() != 1) {
            failure = QString::fromUtf8("cpack failed:\n" + packed.out + packed.err);
            return;
        }
        deb = dir.file(QStringLiteral("out/") + debs.first());
        root = dir.file(QStringLiteral("root"));
        // Only extracts the files: nothing is installed on the system and no root rights are
        // needed.
        const Ran unpacked = run(QStringLiteral("dpkg-deb"), { QStringLiteral("-x"), deb, root });
        if (unpacked.exitCode != 0)
            failure = QString::fromUtf8("dpkg-deb -x failed:\n" + unpacked.err);
    }
};

class InstalledPackage : public ::testing::Test {
protected:
    // The package is shared by the whole suite, so tests must treat the unpacked tree as
    // read-only.
    static void SetUpTestSuite() { s_package = std::make_unique<Package>(); }
    static void TearDownTestSuite() { s_package.reset(); }

    // Skipping or failing here keeps the test body from running, so the bodies can rely on an
    // unpacked package.
    void SetUp() override
    {
        if (!s_package->skipReason.isEmpty())
            GTEST_SKIP() << qPrintable(s_package->skipReason);
        ASSERT_TRUE(s_package->failure.isEmpty()) << qPrintable(s_package->failure);
    }

    static QString installed(const QString& relative) { return s_package->root + u'/' + relative; }

    // What a user's session has, minus the display, and a configuration
    // home of the test's own: nothing may reach the real ~/.config.
    QProcessEnvironment userEnvironment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome());
        return env;
    }
    // Only names the folder without creating it; several tests check that it does not exist to
    // show that a program wrote no settings.
    QString configHome() const { return home.file(QStringLiteral("config")); }
    QString userSettings() const { return configHome() + QStringLiteral("/zarn-edit/Zarn_Edit.ini"); }

    // A member, not static: each test gets its own home, so settings seeded in one are not seen by
    // another.
    TempDir home;
    static std::unique_ptr<Package> s_package;
};

std::unique_ptr<Package> InstalledPackage::s_package;

QSet<QString> filesBelow(const QString& root)
{
    QSet<QString> files;
    // Hidden and System widen the listing to dot files and broken links, which would otherwise
    // slip past the comparison. Links to folders are not followed. Folders themselves are not
    // listed, so an empty one goes unnoticed.
    QDirIterator it(root, QDir::Files | QDir::System | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(root).relativeFilePath(it.next());
    return files;
}

TEST_F(InstalledPackage, ControlFieldsNameTheRuntimePlugins)
{
    const Ran fields = run(QStringLiteral("dpkg-deb"),
        { QStringLiteral("-f"), s_package->deb, QStringLiteral("Package"), QStringLiteral("Version"),
            QStringLiteral("Maintainer"), QStringLiteral("Depends") });
    ASSERT_EQ(fields.exitCode, 0) << fields.err.constData();
    QHash<QString, QString> field;
    for (const QString& line : QString::fromUtf8(fields.out).split(u'\n', Qt::SkipEmptyParts)) {
        // Splits at the first colon only, so a value may contain further colons.
        const qsizetype colon = line.indexOf(u':');
        field.insert(line.left(colon), line.mid(colon + 1).trimmed());
    }
    EXPECT_EQ(field.value(QStringLiteral("Package")), QStringLiteral("zarn-edit"));
    EXPECT_EQ(field.value(QStringLiteral("Version")), QStringLiteral(ZARN_VERSION));
    EXPECT_EQ(field.value(QStringLiteral("Maintainer")), QStringLiteral("Zarn Edit developers"));
    QStringList depends;
    for (const QString& d : field.value(QStringLiteral("Depends")).split(u','))
        depends << d.trimmed().section(u' ', 0, 0);
    // The plugins loaded at run time, and what the library scan found.
    for (const char* name : { "qt6-qpa-plugins", "libqt6svg6", "libqt6core6", "libqt6widgets6", "libc6" })
        EXPECT_TRUE(depends.contains(QLatin1String(name)))
            << name << " in " << qPrintable(field.value(QStringLiteral("Depends")));
}

TEST_F(InstalledPackage, HoldsTheProgramFolderTheLinksAndTheDesktopEntryOnly)
{
    QSet<QString> expected {
        QStringLiteral("usr/bin/zarnedit"),
        QStringLiteral("usr/bin/zarn"),
        kProgramDir + QStringLiteral("/zarnedit"),
        kProgramDir + QStringLiteral("/zarn"),
        kProgramDir + QStringLiteral("/Zarn_Edit.ini"),
        kProgramDir + u'/' + QLatin1String(zarn::settingslocation::kInstalledMarker),
        QStringLiteral("usr/share/applications/zarn-edit.desktop"),
        QStringLiteral("usr/share/icons/hicolor/scalable/apps/zarn-edit.svg"),
    };
    const QString help = QStringLiteral(ZARN_SOURCE_DIR "/resources/Help");
    // The names come from the source folder, so a help file added there is expected in the package
    // without a change here.
    for (const QString& f : QDir(help).entryList(QDir::Files))
        expected << kProgramDir + QStringLiteral("/Help/") + f;
    // Comparing whole sets catches a missing file as well as an extra one.
    EXPECT_EQ(filesBelow(s_package->root), expected) << "no test, benchmark or stray file";

    for (const QString& f : QDir(help).entryList(QDir::Files))
        EXPECT_EQ(TempDir::read(installed(kProgramDir + QStringLiteral("/Help/") + f)),
            TempDir::read(help + u'/' + f))
            << qPrintable(f);
    EXPECT_EQ(TempDir::read(installed(kProgramDir + QStringLiteral("/Zarn_Edit.ini"))),
        TempDir::read(QStringLiteral(ZARN_SOURCE_DIR "/resources/Zarn_Edit.ini")));
    EXPECT_EQ(TempDir::read(installed(QStringLiteral("usr/share/icons/hicolor/scalable/apps/zarn-edit.svg"))),
        TempDir::read(QStringLiteral(ZARN_SOURCE_DIR "/resources/icons/zarn-edit.svg")));

    for (const char* program : { "zarnedit", "zarn" }) {
        SCOPED_TRACE(program);
        const QString link = installed(QStringLiteral("usr/bin/") + QLatin1String(program));
        // Relative, so it holds wherever the package is unpacked.
        EXPECT_EQ(std::filesystem::read_symlink(QFile::encodeName(link).toStdString()).string(),
            "../lib/zarn-edit/" + std::string(program));
        const QFileInfo target(QFileInfo(link).canonicalFilePath());
        // Both sides are made canonical, since the temporary folder may itself be reached through
        // a link.
        EXPECT_EQ(target.absoluteFilePath(),
            QFileInfo(installed(kProgramDir + u'/' + QLatin1String(program))).canonicalFilePath());
        EXPECT_TRUE(target.isExecutable());
    }
}

TEST_F(InstalledPackage, TheBuildFolderIsNoInstalledProgram)
{
    EXPECT_TRUE(QFileInfo::exists(QStringLiteral(ZARN_BIN_DIR "/Help/00CPhelp.txt")));
    EXPECT_TRUE(QFileInfo::exists(QStringLiteral(ZARN_BIN_DIR "/Zarn_Edit.ini")));
    // The build folder has the same help and settings files, as checked above, so their presence
    // alone must not make it count as installed.
    EXPECT_FALSE(zarn::settingslocation::isInstalledProgram(QStringLiteral(ZARN_BIN_DIR)));
}

TEST_F(InstalledPackage, BothProgramsTellTheirVersionFromTheirLinks)
{
    // No display at all: the version needs none.
    QProcessEnvironment env = userEnvironment();
    // Without this the offscreen platform would still be available and would hide a program that
    // starts its user interface before answering.
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    const Ran tool = run(installed(QStringLiteral("usr/bin/zarn")), { QStringLiteral("--version") }, env);
    EXPECT_EQ(tool.exitCode, 0) << tool.err.constData();
    EXPECT_EQ(tool.out, QByteArray("zarn " ZARN_VERSION "\n"));
    const Ran editor
        = run(installed(QStringLiteral("usr/bin/zarnedit")), { QStringLiteral("--version") }, env);
    EXPECT_EQ(editor.exitCode, 0) << editor.err.constData();
    EXPECT_EQ(editor.out, QByteArray("Zarn Edit " ZARN_VERSION "\n"));
    // Asking for the version must not seed any settings.
    EXPECT_FALSE(QFileInfo::exists(configHome()));
}

// Started through its link, the editor finds its own folder (where Help/ and
// the marker are) and seeds the user's settings from the shipped file.
TEST_F(InstalledPackage, TheEditorStartedFromItsLinkSeedsTheUsersSettings)
{
    // Not started with run(), which waits for the program to end: the editor stays open until it
    // is killed.
    QProcess editor;
    editor.setProcessEnvironment(userEnvironment());
    editor.start(installed(QStringLiteral("usr/bin/zarnedit")), {});
    ASSERT_TRUE(editor.waitForStarted());
    QElapsedTimer clock;
    clock.start();
    // Waits for the settings file, the editor's end or 30 seconds, whichever comes first. Waiting
    // 50 ms for the process paces the loop and returns at once if the editor exits.
    while (
        !QFileInfo::exists(userSettings()) && editor.state() == QProcess::Running && clock.elapsed() < 30000)
        editor.waitForFinished(50);
    EXPECT_EQ(editor.state(), QProcess::Running) << "the editor ended at start";
    editor.kill();
    editor.waitForFinished();
    // The first start must copy the shipped file byte for byte. A file that never appeared fails
    // here too, as the shipped one is not empty of settings.
    EXPECT_EQ(TempDir::read(userSettings()),
        TempDir::read(installed(kProgramDir + QStringLiteral("/Zarn_Edit.ini"))));
}

// With no --settings the tool reads what the editor reads: the user's file
// once there is one, else the shipped one; it creates nothing itself.
TEST_F(InstalledPackage, TheToolFromItsLinkReadsTheEditorsSettings)
{
    const QString zarn = installed(QStringLiteral("usr/bin/zarn"));
    const QString script
        = home.write(QStringLiteral("script.txt"), "/action {Joe says} {/var {x} {$y};@Len(z)}\r\n");
    const QString shipped = installed(kProgramDir + QStringLiteral("/Zarn_Edit.ini"));
    const QString scheme = QStringLiteral(ZARN_SOURCE_DIR "/tests/cli/fixtures/scheme.ini");
    const QProcessEnvironment env = userEnvironment();
    // Returns the tool's output for the same script each time, so differences can come only from
    // the settings used. The exit code is checked with EXPECT because the lambda returns a value.
    auto colorize = [&](const QStringList& extra) {
        const Ran r = run(zarn, QStringList { QStringLiteral("colorize"), script } + extra, env);
        EXPECT_EQ(r.exitCode, 0) << r.err.constData();
        return r.out;
    };
    const QByteArray withShipped = colorize({ QStringLiteral("--settings"), shipped });
    const QByteArray withScheme = colorize({ QStringLiteral("--settings"), scheme });
    // If both files gave the same output, the comparisons below could not tell which one the tool
    // had read.
    ASSERT_NE(withShipped, withScheme);

    EXPECT_EQ(colorize({}), withShipped);
    EXPECT_FALSE(QFileInfo::exists(configHome())) << "the tool seeds nothing";
    // QFile::copy creates no folders, and the check above has just shown that the configuration
    // home does not exist.
    QDir().mkpath(QFileInfo(userSettings()).absolutePath());
    ASSERT_TRUE(QFile::copy(scheme, userSettings()));
    EXPECT_EQ(colorize({}), withScheme);
}

TEST_F(InstalledPackage, TheDesktopEntryStartsTheLinkedEditorWithTheInstalledIcon)
{
    const QString entry = installed(QStringLiteral("usr/share/applications/zarn-edit.desktop"));
    QHash<QString, QString> key;
    for (const QString& line : QString::fromUtf8(TempDir::read(entry)).split(u'\n')) {
        const qsizetype eq = line.indexOf(u'=');
        // Skips blank lines and group headings such as "[Desktop Entry]", which have no equals
        // sign. Later ones stay part of the value.
        if (eq > 0)
            key.insert(line.left(eq), line.mid(eq + 1));
    }
    EXPECT_EQ(key.value(QStringLiteral("Name")), QStringLiteral("Zarn Edit"));
    // Takes the first word of the command, leaving out arguments such as a file placeholder.
    const QString program = key.value(QStringLiteral("Exec")).section(u' ', 0, 0);
    EXPECT_TRUE(QFileInfo(installed(QStringLiteral("usr/bin/") + program)).isExecutable())
        << qPrintable(program);
    // The entry names its icon without folder or extension, so both are added to find the
    // installed file.
    EXPECT_TRUE(QFileInfo::exists(installed(QStringLiteral("usr/share/icons/hicolor/scalable/apps/")
        + key.value(QStringLiteral("Icon")) + QStringLiteral(".svg"))));

    const QString validate = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    // The checks above have already run, and a failure among them still fails the test despite the
    // skip.
    if (validate.isEmpty())
        GTEST_SKIP() << "desktop-file-validate is not installed (desktop-file-utils)";
    const Ran checked = run(validate, { entry });
    EXPECT_EQ(checked.exitCode, 0) << checked.out.constData() << checked.err.constData();
    EXPECT_FALSE(checked.out.contains("error:")) << checked.out.constData();
}

} // namespace
