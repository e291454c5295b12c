#pragma once

#include "xconnection.h"
#include "xvfbserver.h"

#include <QByteArray>
#include <QProcess>
#include <QRgb>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace zarntest {

class AccessibilityBus;

constexpr int kStepMs = 15000; // one step; CTest's timeout bounds the whole run
constexpr QRgb kBackground = 0xffffff; // BackgroundColor 16777215
constexpr QRgb kCommandColor = 0x0000c0; // CommandColor 12582912, red in the lowest byte

QByteArray readFile(const QString& path);
bool writeFile(const QString& path, const QByteArray& bytes);
// Pixels drawn in `colour` over `background`, antialiased edges included.
int pixelsIn(const QImage& img, QRgb background, QRgb colour);
// The share of the image's pixels that are exactly `colour`.
double shareOf(const QImage& img, QRgb colour);

// A copy of build/bin's editor with its Help folder and pinned settings in
// a temporary folder, run on an Xvfb of its own with its own HOME and XDG
// folders, on a copy of examples/greeter.txt. On a failure the screen is
// saved beside the test binary's build folder.
class EditorEndToEnd : public ::testing::Test {
protected:
    EditorEndToEnd();
    ~EditorEndToEnd() override;

    void SetUp() override;
    void TearDown() override;

    QString path(const char* relative) const;
    bool xdotool(const QStringList& args);
    QProcessEnvironment childEnvironment() const;
    QString describeScreen() const;

    std::optional<TopWindow> waitForWindow(const std::function<bool(const TopWindow&)>& match);
    std::optional<TopWindow> waitForTitle(const QString& title);
    bool isShown(unsigned long id) const;

    // Starts the program copy on the script and waits for its window to be
    // painted (the white editor covers most of it).
    void startEditor();
    // Starts the program copy on the script without waiting for a window.
    void launchEditor();
    // Takes the window titled `title` as the main window once it is painted.
    void attachMainWindow(const QString& title);
    // Ends the editor as a crash would: no close, no clean-up of its own.
    void killEditor();
    // Until the editor has ended by itself, with status 0.
    void expectCleanExit();

    void typeIntoEditor(const QString& text);
    // xdotool key names, pressed in the editor.
    void pressInEditor(const QStringList& keys);
    // Opens the menu with its Alt key, walks down to the item and presses
    // Return, as a user who knows the menu would.
    void chooseMenuItem(const char* menu, const char* item);
    // Gives the message box the keyboard and presses `key` in it.
    void answer(const TopWindow& box, const QString& key);

    // What the zarn tool makes of `script` with the same settings file.
    QByteArray compiledByTool(const QString& script);
    // Runs Tools > Compile and returns what it wrote, once its message box
    // names the output file; the box is answered with Return (OK).
    QByteArray compileFromMenu();

    QTemporaryDir m_root;
    std::unique_ptr<XvfbServer> m_xvfb;
    std::unique_ptr<XConnection> m_x;
    // Starts the accessibility bus for the editor to show itself on, before
    // the editor starts; false when the bus services are not installed.
    bool startAccessibilityBus();
    // When set before the editor starts, the editor shows itself on it.
    std::unique_ptr<AccessibilityBus> m_a11y;
    QProcess m_editor;
    QString m_settings;
    QString m_script;
    unsigned long m_main = 0;
};

} // namespace zarntest
