// The built editor driven as a user drives it: a real window on an Xvfb
// display, menus opened with Alt and the arrow keys, message boxes answered
// with a key, and the files on disk checked afterwards.

#include "menukeys.h"
#include "polling.h"
#include "xconnection.h"
#include "xvfbserver.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <sys/stat.h>

using zarntest::pollUntil;
using zarntest::TopWindow;

namespace {

constexpr int kStepMs = 15000; // one step; CTest's timeout bounds the whole run
constexpr QRgb kBackground = 0xffffff; // BackgroundColor 16777215
constexpr QRgb kCommandColor = 0x0000c0; // CommandColor 12582912, red in the lowest byte

// Appended to the copied settings file (a later line wins), so that what
// build/bin's settings hold from earlier runs cannot move these checks.
const QByteArray kPinnedSettings
    = "\r\n[Pinned by the end-to-end test]\r\n"
      "RegularTextColor=2105376\r\nCommandColor=12582912\r\nProcColor=8388736\r\n"
      "VarColor=32768\r\nBracerColor=16544\r\nBackgroundColor=16777215\r\n"
      "ZarnSCColor=7368816\r\nOperatorColor=192\r\n"
      "MainTop=1200\r\nMainLeft=1200\r\nMainHeight=9000\r\nMainWidth=12000\r\n"
      "CommandCharacter=/\r\nCompilerAddNotes=True\r\nCompilerAddCrLf=True\r\n";

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

bool copyFolder(const QString& from, const QString& to)
{
    if (!QDir().mkpath(to))
        return false;
    for (const QFileInfo& fi : QDir(from).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString target = QDir(to).filePath(fi.fileName());
        if (fi.isDir() ? !copyFolder(fi.filePath(), target) : !QFile::copy(fi.filePath(), target))
            return false;
    }
    return true;
}

ino_t inodeOf(const QString& path)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

// Pixels drawn in `colour` over `background`, antialiased edges included:
// at least a third of the way from the background towards the colour, and
// close to that line, so the other slots' colours do not count.
int pixelsIn(const QImage& img, QRgb background, QRgb colour)
{
    const double cr = qRed(colour) - qRed(background);
    const double cg = qGreen(colour) - qGreen(background);
    const double cb = qBlue(colour) - qBlue(background);
    const double len2 = cr * cr + cg * cg + cb * cb;
    int n = 0;
    for (int y = 0; y < img.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            const double vr = qRed(line[x]) - qRed(background);
            const double vg = qGreen(line[x]) - qGreen(background);
            const double vb = qBlue(line[x]) - qBlue(background);
            const double t = (vr * cr + vg * cg + vb * cb) / len2;
            const double dr = vr - t * cr, dg = vg - t * cg, db = vb - t * cb;
            if (t >= 0.35 && dr * dr + dg * dg + db * db < 40.0 * 40.0)
                ++n;
        }
    }
    return n;
}

double shareOf(const QImage& img, QRgb colour)
{
    if (img.isNull())
        return 0;
    qint64 n = 0;
    for (int y = 0; y < img.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x)
            n += (line[x] & 0xffffff) == colour;
    }
    return double(n) / (double(img.width()) * img.height());
}

} // namespace

class EditorEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* tool : { "Xvfb", "xdotool" })
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                GTEST_SKIP() << tool << " is not installed (./dev installs it)";
        ASSERT_TRUE(m_root.isValid());
        for (const char* dir : { "prog", "docs", "home", "config", "data", "cache", "runtime" })
            ASSERT_TRUE(QDir(m_root.path()).mkpath(QString::fromLatin1(dir)));
        QFile::setPermissions(path("runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        const QString bin = QStringLiteral(ZARN_BIN_DIR);
        ASSERT_TRUE(QFile::copy(bin + "/zarnedit", path("prog/zarnedit")));
        ASSERT_TRUE(copyFolder(bin + "/Help", path("prog/Help")));
        m_settings = path("prog/Zarn_Edit.ini");
        ASSERT_TRUE(writeFile(m_settings, readFile(bin + "/Zarn_Edit.ini") + kPinnedSettings));
        m_script = path("docs/greeter.txt");
        ASSERT_TRUE(QFile::copy(QStringLiteral(ZARN_SOURCE_DIR "/examples/greeter.txt"), m_script));

        m_xvfb = std::make_unique<zarntest::XvfbServer>(QSize(1024, 700), path("xvfb.log"), kStepMs);
        ASSERT_FALSE(m_xvfb->display().isEmpty()) << "Xvfb did not start:\n"
                                                  << readFile(path("xvfb.log")).data();
        m_x = std::make_unique<zarntest::XConnection>(m_xvfb->display());
        ASSERT_TRUE(m_x->isOpen());
        // Out of every window, so no hover moves a menu's highlight.
        ASSERT_TRUE(xdotool({ "mousemove", "0", "0" }));
    }

    void TearDown() override
    {
        if (HasFailure() && m_x) {
            const QString shot = QStringLiteral(ZARN_E2E_ARTIFACTS "/test_e2e-failure.png");
            if (m_x->grabScreen().save(shot))
                std::printf("screen at the failure: %s\n", qPrintable(shot));
            std::printf("windows: %s\neditor output:\n%s\n", qPrintable(describeScreen()),
                readFile(path("editor.log")).constData());
        }
        if (m_editor.state() != QProcess::NotRunning) {
            m_editor.kill();
            m_editor.waitForFinished(5000);
        }
        m_x.reset();
        m_xvfb.reset();
    }

    QString path(const char* relative) const
    {
        return QDir(m_root.path()).filePath(QString::fromLatin1(relative));
    }

    bool xdotool(const QStringList& args)
    {
        QProcess p;
        p.setProcessEnvironment(childEnvironment());
        p.start(QStringLiteral("xdotool"), args);
        return p.waitForFinished(kStepMs) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }

    QProcessEnvironment childEnvironment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.remove(QStringLiteral("SESSION_MANAGER"));
        env.insert(QStringLiteral("DISPLAY"), m_xvfb->display());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("HOME"), path("home"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), path("config"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), path("data"));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), path("cache"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), path("runtime"));
        return env;
    }

    QString describeScreen() const
    {
        QStringList shown;
        for (const TopWindow& w : m_x->topWindows())
            if (w.viewable)
                shown << QStringLiteral("'%1'%2").arg(
                    w.title, w.popup ? QStringLiteral(" (popup)") : QString());
        return shown.join(QStringLiteral(", "));
    }

    std::optional<TopWindow> waitForWindow(const std::function<bool(const TopWindow&)>& match)
    {
        std::optional<TopWindow> found;
        pollUntil(kStepMs, [&] {
            for (const TopWindow& w : m_x->topWindows())
                if (w.viewable && match(w))
                    return bool(found = w);
            return false;
        });
        return found;
    }

    std::optional<TopWindow> waitForTitle(const QString& title)
    {
        return waitForWindow([&](const TopWindow& w) { return !w.popup && w.title == title; });
    }

    bool isShown(unsigned long id) const
    {
        for (const TopWindow& w : m_x->topWindows())
            if (w.id == id)
                return w.viewable;
        return false;
    }

    // Starts the program copy on the script and waits for its window to be
    // painted (the white editor covers most of it).
    void startEditor()
    {
        m_editor.setProcessEnvironment(childEnvironment());
        m_editor.setProcessChannelMode(QProcess::MergedChannels);
        m_editor.setStandardOutputFile(path("editor.log"));
        zarntest::XvfbServer::endWithParent(m_editor);
        m_editor.start(path("prog/zarnedit"), { m_script });
        ASSERT_TRUE(m_editor.waitForStarted(kStepMs));
        const std::optional<TopWindow> main = waitForTitle(QStringLiteral("Zarn Edit - ") + m_script);
        ASSERT_TRUE(main) << "no main window; shown: " << qPrintable(describeScreen());
        m_main = main->id;
        ASSERT_TRUE(pollUntil(
            kStepMs, [&] { return shareOf(m_x->grab(m_main), kBackground) > 0.3; }, 50))
            << "the main window was never painted";
    }

    void typeIntoEditor(const QString& text)
    {
        m_x->focus(m_main);
        ASSERT_TRUE(xdotool({ "type", "--delay", "30", text }));
    }

    // Opens the menu with its Alt key, walks down to the item and presses
    // Return, as a user who knows the menu would.
    void chooseMenuItem(const char* menu, const char* item)
    {
        const QStringList keys = zarntest::menuKeys(menu, item);
        ASSERT_FALSE(keys.isEmpty()) << item << " is not in " << menu;
        m_x->focus(m_main);
        ASSERT_TRUE(xdotool({ QStringLiteral("key"), keys.first() }));
        const std::optional<TopWindow> popup = waitForWindow([](const TopWindow& w) {
            return w.popup && w.geometry.width() > 40 && w.geometry.height() > 40;
        });
        ASSERT_TRUE(popup) << menu << " did not open; shown: " << qPrintable(describeScreen());
        ASSERT_TRUE(
            xdotool(QStringList { QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("30") }
                + keys.mid(1)));
        ASSERT_TRUE(pollUntil(kStepMs, [&] { return !isShown(popup->id); })) << menu << " stayed open";
    }

    // Gives the message box the keyboard and presses `key` in it.
    void answer(const TopWindow& box, const QString& key)
    {
        m_x->focus(box.id);
        ASSERT_TRUE(xdotool({ "key", key }));
        ASSERT_TRUE(pollUntil(kStepMs, [&] { return !isShown(box.id); }))
            << "'" << qPrintable(box.title) << "' stayed open after " << qPrintable(key);
    }

    // What the zarn tool makes of `script` with the same settings file.
    QByteArray compiledByTool(const QString& script)
    {
        QProcess p;
        p.start(QStringLiteral(ZARN_BIN_DIR "/zarn"),
            { QStringLiteral("compile"), script, QStringLiteral("--settings"), m_settings,
                QStringLiteral("-o"), QStringLiteral("-") });
        if (!p.waitForFinished(kStepMs) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
            return "(zarn compile failed: " + p.readAllStandardError() + ")";
        return p.readAllStandardOutput();
    }

    // Runs Tools > Compile and returns what it wrote, once its message box
    // names the output file; the box is answered with Return (OK).
    QByteArray compileFromMenu()
    {
        const QString output = m_script + QStringLiteral(".zarne");
        QFile::remove(output);
        chooseMenuItem("mnuTools", "mnuCompile");
        if (HasFatalFailure())
            return {};
        const std::optional<TopWindow> box = waitForTitle(QStringLiteral("Compiled!"));
        EXPECT_TRUE(box) << "no 'Compiled!' box; shown: " << qPrintable(describeScreen());
        if (!box)
            return {};
        const QByteArray written = readFile(output);
        answer(*box, QStringLiteral("Return"));
        return written;
    }

    QTemporaryDir m_root;
    std::unique_ptr<zarntest::XvfbServer> m_xvfb;
    std::unique_ptr<zarntest::XConnection> m_x;
    QProcess m_editor;
    QString m_settings;
    QString m_script;
    unsigned long m_main = 0;
};

TEST_F(EditorEndToEnd, ColorizeCompileTypeAndExitWithoutSaving)
{
    const QByteArray original = readFile(m_script);
    const ino_t settingsBefore = inodeOf(m_settings);
    ASSERT_NO_FATAL_FAILURE(startEditor());

    // Edit > Colorize All paints the commands in the command colour.
    const int before = pixelsIn(m_x->grab(m_main), kBackground, kCommandColor);
    ASSERT_NO_FATAL_FAILURE(chooseMenuItem("mnuEdit", "mnuColorize"));
    int after = 0;
    EXPECT_TRUE(pollUntil(
        kStepMs,
        [&] { return (after = pixelsIn(m_x->grab(m_main), kBackground, kCommandColor)) > before + 100; }, 50))
        << "command-coloured pixels: " << before << " before Colorize All, " << after << " after";

    // Tools > Compile writes the document path + ".zarne", as the tool does.
    const QByteArray compiled = compileFromMenu();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(compiled.startsWith("/var {--NOTE--} {Greets whoever speaks to us, and keeps count}\r\n"
                                    "/var {greetings} {0}\r\n\r\n"))
        << compiled.left(200).constData();
    EXPECT_EQ(compiled, compiledByTool(m_script));

    // Typed text is compiled from the editor, unsaved; the caret stands at
    // the start after colouring, so the first note becomes a dropped line.
    ASSERT_NO_FATAL_FAILURE(typeIntoEditor(QStringLiteral("zq")));
    const QByteArray recompiled = compileFromMenu();
    ASSERT_FALSE(HasFatalFailure());
    const QString typed = path("docs/typed.txt");
    ASSERT_TRUE(writeFile(typed, "zq" + original));
    EXPECT_EQ(recompiled, compiledByTool(typed));
    EXPECT_TRUE(recompiled.startsWith("/var {greetings} {0}\r\n")) << recompiled.left(200).constData();
    EXPECT_EQ(readFile(m_script), original) << "compiling saved the document";

    // File > Exit asks about the unsaved work; No ends the program unsaved.
    ASSERT_NO_FATAL_FAILURE(chooseMenuItem("mnuFile", "mnuExit"));
    const std::optional<TopWindow> question = waitForTitle(QStringLiteral("eep!"));
    ASSERT_TRUE(question) << "no unsaved-work question; shown: " << qPrintable(describeScreen());
    ASSERT_NO_FATAL_FAILURE(answer(*question, QStringLiteral("n")));
    ASSERT_TRUE(pollUntil(
        kStepMs, [&] { return m_editor.waitForFinished(20) || m_editor.state() == QProcess::NotRunning; }))
        << "the editor did not exit; shown: " << qPrintable(describeScreen());
    EXPECT_EQ(m_editor.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(m_editor.exitCode(), 0);
    EXPECT_EQ(readFile(m_script), original);

    // The settings file was written anew at close: replaced, each key once.
    const QByteArray settings = readFile(m_settings);
    EXPECT_NE(inodeOf(m_settings), settingsBefore);
    EXPECT_EQ(settings.count("\r\nCommandColor=12582912\r\n"), 1) << settings.constData();
    EXPECT_EQ(settings.count("CommandColor="), 1) << settings.constData();
}
