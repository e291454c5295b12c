/*
 * Runs the real editor on a virtual X display and drives it with key presses, as a user would.
 * SetUp() builds a temporary folder with a copy of the program, its settings and a script, then
 * starts the display and connects to it; startEditor() launches the program and waits until its
 * window is painted. Actions then focus a window, send keys through xdotool and poll the display
 * for the effect, up to kStepMs at a time. Every child that uses the display gets its environment
 * from childEnvironment(). TearDown() records the screen after a failure and ends everything in
 * reverse order.
 */
#include "editorfixture.h"

#include "accessibilitybus.h"
#include "menukeys.h"
#include "polling.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <cstdio>

namespace zarntest {

namespace {

// Appended to the copied settings file (a later line wins), so that what
// build/bin's settings hold from earlier runs cannot move these checks.
const QByteArray kPinnedSettings
    = "\r\n[Pinned by the end-to-end test]\r\n"
      "RegularTextColor=2105376\r\nCommandColor=12582912\r\nProcColor=8388736\r\n"
      "VarColor=32768\r\nBracerColor=16544\r\nBackgroundColor=16777215\r\n"
      "ZarnSCColor=7368816\r\nOperatorColor=192\r\n"
      "MainTop=1200\r\nMainLeft=1200\r\nMainHeight=9000\r\nMainWidth=12000\r\n"
      "CommandCharacter=/\r\nCompilerAddNotes=True\r\nCompilerAddCrLf=True\r\n";

// Stops at the first failure and leaves what it has copied so far. QFile::copy does not overwrite,
// so a file already in the target counts as a failure too. Hidden entries are not listed and so
// not copied.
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

} // namespace

// A file that cannot be opened reads as empty, so a caller cannot tell the two apart.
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

// At least a third of the way from the background towards the colour, and
// close to that line, so the other slots' colours do not count.
int pixelsIn(const QImage& img, QRgb background, QRgb colour)
{
    // The direction from background to colour. The two must differ, as len2 is a divisor below.
    const double cr = qRed(colour) - qRed(background);
    const double cg = qGreen(colour) - qGreen(background);
    const double cb = qBlue(colour) - qBlue(background);
    const double len2 = cr * cr + cg * cg + cb * cb;
    int n = 0;
    for (int y = 0; y < img.height(); ++y) {
        // Takes each pixel as one 32-bit QRgb, so the image has to be in a 32-bit format.
        const auto* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            const double vr = qRed(line[x]) - qRed(background);
            const double vg = qGreen(line[x]) - qGreen(background);
            const double vb = qBlue(line[x]) - qBlue(background);
            // How far along the line the pixel lies: 0 is the background, 1 the colour; dr, dg and
            // db are what is left beside the line. For black on white, a grey of 128 has t near
            // 0.5 and nothing left, so an antialiased edge counts. Pure red has t = 0.67 but lies
            // about 208 away, well over 40, and does not.
            const double t = (vr * cr + vg * cg + vb * cb) / len2;
            const double dr = vr - t * cr, dg = vg - t * cg, db = vb - t * cb;
            if (t >= 0.35 && dr * dr + dg * dg + db * db < 40.0 * 40.0)
                ++n;
        }
    }
    return n;
}

// The part of the image, from 0 to 1, that has exactly this colour. A null image gives 0, which
// also keeps its zero size out of the division.
double shareOf(const QImage& img, QRgb colour)
{
    if (img.isNull())
        return 0;
    qint64 n = 0;
    for (int y = 0; y < img.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        // The mask drops the pixel's alpha but not that of the colour, which must therefore come
        // with a zero top byte: 0xffffffff would never match.
        for (int x = 0; x < img.width(); ++x)
            n += (line[x] & 0xffffff) == colour;
    }
    return double(n) / (double(img.width()) * img.height());
}

// Defined here, where AccessibilityBus is a complete type, which a unique_ptr needs to delete its
// object.
EditorEndToEnd::EditorEndToEnd() = default;
EditorEndToEnd::~EditorEndToEnd() = default;

// A skip or a failed ASSERT here keeps the test body from running, but GoogleTest still calls
// TearDown(), which has to cope with members that were never set.
void EditorEndToEnd::SetUp()
{
    for (const char* tool : { "Xvfb", "xdotool" })
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            GTEST_SKIP() << tool << " is not installed (./dev installs it)";
    ASSERT_TRUE(m_root.isValid());
    for (const char* dir : { "prog", "docs", "home", "config", "data", "cache", "runtime" })
        ASSERT_TRUE(QDir(m_root.path()).mkpath(QString::fromLatin1(dir)));
    // The XDG base directory rules want the runtime folder open to its owner alone.
    QFile::setPermissions(path("runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    const QString bin = QStringLiteral(ZARN_BIN_DIR);
    ASSERT_TRUE(QFile::copy(bin + "/zarnedit", path("prog/zarnedit")));
    ASSERT_TRUE(copyFolder(bin + "/Help", path("prog/Help")));
    m_settings = path("prog/Zarn_Edit.ini");
    // The pinned lines go after the copied settings because the later line wins. The editor and
    // compiledByTool() both work from this copy.
    ASSERT_TRUE(writeFile(m_settings, readFile(bin + "/Zarn_Edit.ini") + kPinnedSettings));
    m_script = path("docs/greeter.txt");
    ASSERT_TRUE(QFile::copy(QStringLiteral(ZARN_SOURCE_DIR "/examples/greeter.txt"), m_script));

    m_xvfb = std::make_unique<XvfbServer>(QSize(1024, 700), path("xvfb.log"), kStepMs);
    ASSERT_FALSE(m_xvfb->display().isEmpty()) << "Xvfb did not start:\n" << readFile(path("xvfb.log")).data();
    m_x = std::make_unique<XConnection>(m_xvfb->display());
    ASSERT_TRUE(m_x->isOpen());
    // Out of every window, so no hover moves a menu's highlight.
    ASSERT_TRUE(xdotool({ "mousemove", "0", "0" }));
}

// Takes the picture first, while the windows are still there. Then the editor goes before the bus
// and the display it uses, and the X connection before its server. If SetUp() ended before the
// connection was made, nothing is recorded.
void EditorEndToEnd::TearDown()
{
    if (HasFailure() && m_x) {
        const ::testing::TestInfo* t = ::testing::UnitTest::GetInstance()->current_test_info();
        const QString shot
            = QStringLiteral(ZARN_E2E_ARTIFACTS "/%1.%2-failure.png")
                  .arg(QString::fromLatin1(t->test_suite_name()), QString::fromLatin1(t->name()));
        if (m_x->grabScreen().save(shot))
            std::printf("screen at the failure: %s\n", qPrintable(shot));
        std::printf("windows: %s\neditor output:\n%s\n", qPrintable(describeScreen()),
            readFile(path("editor.log")).constData());
    }
    if (m_editor.state() != QProcess::NotRunning) {
        m_editor.kill();
        m_editor.waitForFinished(5000);
    }
    m_a11y.reset();
    m_x.reset();
    m_xvfb.reset();
}

QString EditorEndToEnd::path(const char* relative) const
{
    return QDir(m_root.path()).filePath(QString::fromLatin1(relative));
}

// True when the tool ran to its end in time with exit code 0. That says the keys were sent, not
// that the editor has handled them, so callers poll for the effect. On a timeout, QProcess kills
// the tool when p goes out of scope.
bool EditorEndToEnd::xdotool(const QStringList& args)
{
    QProcess p;
    p.setProcessEnvironment(childEnvironment());
    p.start(QStringLiteral("xdotool"), args);
    return p.waitForFinished(kStepMs) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Call this before the editor is launched: a process takes its environment at the start, and the
// address of the bus is in it.
bool EditorEndToEnd::startAccessibilityBus()
{
    // The argument is made while m_a11y is still unset, on a first call, so the bus itself starts
    // without an address from exportTo().
    m_a11y = std::make_unique<AccessibilityBus>(childEnvironment(), path("a11y.log"), kStepMs);
    return m_a11y->isReady();
}

// Needs m_xvfb, so it can be called once SetUp() has started the display. Without WAYLAND_DISPLAY,
// and with the xcb platform named, Qt programs open on the virtual display and not on the desktop
// of whoever runs the test. The folders keep their files inside the temporary root.
QProcessEnvironment EditorEndToEnd::childEnvironment() const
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
    if (m_a11y)
        m_a11y->exportTo(env);
    return env;
}

QString EditorEndToEnd::describeScreen() const
{
    QStringList shown;
    for (const TopWindow& w : m_x->topWindows())
        if (w.viewable)
            shown << QStringLiteral("'%1'%2").arg(w.title, w.popup ? QStringLiteral(" (popup)") : QString());
    return shown.join(QStringLiteral(", "));
}

// Gives the first visible window that matches, as it was at that moment, or nothing when the time
// is up. The assignment in the lambda both keeps the window and yields true, which ends the
// polling.
std::optional<TopWindow> EditorEndToEnd::waitForWindow(const std::function<bool(const TopWindow&)>& match)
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

std::optional<TopWindow> EditorEndToEnd::waitForTitle(const QString& title)
{
    return waitForWindow([&](const TopWindow& w) { return !w.popup && w.title == title; });
}

// A window that has left the list counts as not shown, so hiding and destroying it look the same
// to those who wait for it to close.
bool EditorEndToEnd::isShown(unsigned long id) const
{
    for (const TopWindow& w : m_x->topWindows())
        if (w.id == id)
            return w.viewable;
    return false;
}

// A failed ASSERT in a called method returns from that method alone; the wrappers stop here as
// well, so no window is awaited for an editor that did not start.
void EditorEndToEnd::startEditor()
{
    ASSERT_NO_FATAL_FAILURE(launchEditor());
    ASSERT_NO_FATAL_FAILURE(attachMainWindow(QStringLiteral("Zarn Edit - ") + m_script));
}

void EditorEndToEnd::launchEditor()
{
    m_editor.setProcessEnvironment(childEnvironment());
    m_editor.setProcessChannelMode(QProcess::MergedChannels);
    // Every run of the test's editor in one log.
    m_editor.setStandardOutputFile(path("editor.log"), QIODevice::Append);
    XvfbServer::endWithParent(m_editor);
    m_editor.start(path("prog/zarnedit"), { m_script });
    ASSERT_TRUE(m_editor.waitForStarted(kStepMs));
}

// A window can be listed before it has drawn anything. Waiting until over 30% of it has the
// background colour keeps later keys and pixel checks from coming too early.
void EditorEndToEnd::attachMainWindow(const QString& title)
{
    const std::optional<TopWindow> main = waitForTitle(title);
    ASSERT_TRUE(main) << "no window '" << qPrintable(title) << "'; shown: " << qPrintable(describeScreen());
    m_main = main->id;
    ASSERT_TRUE(pollUntil(
        kStepMs, [&] { return shareOf(m_x->grab(m_main), kBackground) > 0.3; }, 50))
        << "the main window was never painted";
}

// SIGKILL cannot be caught, so the editor gets no chance to save or ask. m_editor can be started
// again afterwards; m_main stays 0 until attachMainWindow() finds the new window.
void EditorEndToEnd::killEditor()
{
    m_editor.kill(); // SIGKILL
    ASSERT_TRUE(m_editor.waitForFinished(kStepMs));
    m_main = 0;
}

void EditorEndToEnd::expectCleanExit()
{
    // waitForFinished() also returns false for a process that has already ended, which is why the
    // state is asked too.
    ASSERT_TRUE(pollUntil(
        kStepMs, [&] { return m_editor.waitForFinished(20) || m_editor.state() == QProcess::NotRunning; }))
        << "the editor did not exit; shown: " << qPrintable(describeScreen());
    EXPECT_EQ(m_editor.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(m_editor.exitCode(), 0);
}

// xdotool types into whatever has the focus, so the main window gets it first. The same goes for
// the other methods that send keys.
void EditorEndToEnd::typeIntoEditor(const QString& text)
{
    m_x->focus(m_main);
    ASSERT_TRUE(xdotool({ "type", "--delay", "30", text }));
}

void EditorEndToEnd::pressInEditor(const QStringList& keys)
{
    m_x->focus(m_main);
    ASSERT_TRUE(xdotool(
        QStringList { QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("30") } + keys));
}

// The first key opens the menu and the rest lead to the item. They are sent apart because keys
// that come before the popup is up could end in the text. The popup must be over 40 pixels each
// way, which leaves out tiny ones, and its closing shows that the choice was taken.
void EditorEndToEnd::chooseMenuItem(const char* menu, const char* item)
{
    const QStringList keys = menuKeys(menu, item);
    ASSERT_FALSE(keys.isEmpty()) << item << " is not in " << menu;
    m_x->focus(m_main);
    ASSERT_TRUE(xdotool({ QStringLiteral("key"), keys.first() }));
    const std::optional<TopWindow> popup = waitForWindow(
        [](const TopWindow& w) { return w.popup && w.geometry.width() > 40 && w.geometry.height() > 40; });
    ASSERT_TRUE(popup) << menu << " did not open; shown: " << qPrintable(describeScreen());
    ASSERT_TRUE(xdotool(QStringList { QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("30") }
        + keys.mid(1)));
    ASSERT_TRUE(pollUntil(kStepMs, [&] { return !isShown(popup->id); })) << menu << " stayed open";
}

void EditorEndToEnd::answer(const TopWindow& box, const QString& key)
{
    m_x->focus(box.id);
    ASSERT_TRUE(xdotool({ "key", key }));
    ASSERT_TRUE(pollUntil(kStepMs, [&] { return !isShown(box.id); }))
        << "'" << qPrintable(box.title) << "' stayed open after " << qPrintable(key);
}

// Compiles with the command-line tool under the editor's settings, so that its bytes can be
// compared with the editor's. A failure comes back as text in place of the output, and a
// comparison then shows the reason.
QByteArray EditorEndToEnd::compiledByTool(const QString& script)
{
    QProcess p;
    p.start(QStringLiteral(ZARN_BIN_DIR "/zarn"),
        { QStringLiteral("compile"), script, QStringLiteral("--settings"), m_settings, QStringLiteral("-o"),
            QStringLiteral("-") });
    if (!p.waitForFinished(kStepMs) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return "(zarn compile failed: " + p.readAllStandardError() + ")";
    return p.readAllStandardOutput();
}

QByteArray EditorEndToEnd::compileFromMenu()
{
    const QString output = m_script + QStringLiteral(".zarne");
    // Without the old file, the bytes read below can come just from this compile.
    QFile::remove(output);
    chooseMenuItem("mnuTools", "mnuCompile");
    // chooseMenuItem() returns nothing, so its failure has to be asked for here. ASSERT needs a
    // void function, hence EXPECT and a plain return for the box below.
    if (HasFatalFailure())
        return {};
    const std::optional<TopWindow> box = waitForTitle(QStringLiteral("Compiled!"));
    EXPECT_TRUE(box) << "no 'Compiled!' box; shown: " << qPrintable(describeScreen());
    if (!box)
        return {};
    // The box is taken as the sign that the output is written; the file is read before the box is
    // answered.
    const QByteArray written = readFile(output);
    answer(*box, QStringLiteral("Return"));
    return written;
}

} // namespace zarntest
