#pragma once

#include "bracers/problems.h"
#include "colorizer/livecolors.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>

class QAction;
class QListWidget;
class QWidget;

namespace zarn {

class CommandRegistry;
class ExtraSettings;
class RichSurface;
class ScriptDocument;
class StatusBar;
struct DocumentChange;

// Colour as you type and the script's problems while typing: the options,
// status panel 7, F8 and Shift+F8, and the Problems window.
class LiveFeatures : public QObject {
    Q_OBJECT
public:
    static constexpr int kPanel = 7;
    // A pause in typing this long runs the check.
    static constexpr int kCheckDelayMs = 300;

    struct Parts {
        ScriptDocument& doc;
        RichSurface& view;
        StatusBar& status;
        QWidget& window; // holds the menu actions, parents the Problems window
        LiveColors::Host colors;
        std::function<ColorValue()> operatorColor;
        std::function<void(const QString& name, QWidget* w)> registerToolWindow;
    };

    explicit LiveFeatures(Parts parts, QObject* parent = nullptr);

    void installCommands(CommandRegistry& registry);
    // After the menus exist; from and to Zarn_Edit.extra.ini.
    void readOptions(const ExtraSettings& extra);
    void writeOptions(ExtraSettings& extra) const;

    LiveColors& colors() { return m_colors; }
    const bracers::Problems& problems() const { return m_problems; }
    // Runs the pending check now (tests).
    void checkNow();
    // Moves the caret to the next or previous problem and tells its message
    // in panel 1.
    void goToProblem(bool forward);
    // The colour scheme or the command character may have changed.
    void schemeChanged();

private:
    void onChanged(const DocumentChange& change);
    void setShowProblems(bool on);
    // Edited: the marks moved with an edit, and the window waits for the check.
    enum class Refresh { All, Edited };
    void showProblems(Refresh refresh = Refresh::All);
    void openWindow();
    void fillWindow();
    void goTo(int index);
    QString messageOf(int index) const;
    QAction* action(const char* name) const;

    Parts m_parts;
    LiveColors m_colors;
    bracers::Problems m_problems;
    QTimer m_check;
    bool m_showProblems = true;
    QPointer<QListWidget> m_window;
};

} // namespace zarn
