#pragma once

#include "app/recentfiles.h"
#include "app/undoring.h"
#include "document/colorvalue.h"
#include "platform/commondialog.h"

#include <QKeySequence>
#include <QMainWindow>
#include <QMap>
#include <QPointer>
#include <array>
#include <functional>
#include <memory>
#include <optional>

class QAction;
class QMenu;
class QToolBar;

namespace zarn {

class rtfMain;
class StatusBar;
class frmPopUp;
class modLoad;

struct StartupOptions {
    QString programDir; // where Zarn_Edit.ini and Help/ live
    QStringList arguments; // without the program name
};

// The main window: owns the document state every command reaches, the
// menus and the wiring. What the commands do lives in their own units.
class frmMain : public QMainWindow {
    Q_OBJECT
public:
    explicit frmMain(const StartupOptions& options, QWidget* parent = nullptr);
    ~frmMain() override;

    // Document state.
    bool sDocumentChanged = false;
    QString sActiveFileName;
    QString sMainPath;
    QString sHelpDirPath;
    QString sFontName;
    int nFontSize = 0;
    QString sCommandCharacter;
    bool sInNotation = false;
    int nTabWidth = 3;
    UndoRing vUndoRing;
    bool bRecordUndo = false;
    std::array<ColorValue, 8> nColorArray {};

    rtfMain* rtf() const { return m_rtf; }
    StatusBar* statusBarPanels() const { return m_status; }
    CommonDialog& commonDialog() { return m_dialog; }
    modLoad& settings() { return *m_settings; }
    frmPopUp& popUp();
    QMenu* menu(const QString& name) const; // "mnuFile", "mnuEdit", ...
    QAction* action(const QString& name) const;
    QToolBar* toolBar() const { return m_toolBar; }

    // Adds a menu item; every later command is one call of this.
    QAction* addMenuItem(QMenu* menu, const QString& name, const QString& caption,
        const QKeySequence& shortcut, std::function<void()> onClick);
    QAction* addToggleItem(QMenu* menu, const QString& name, const QString& caption,
        const QKeySequence& shortcut, bool checked, std::function<void()> onClick = {});
    // Moves `a` to stand before the item named `beforeName` in its menu.
    void placeBefore(QAction* a, const QString& beforeName);
    void addToolButton(
        const QString& key, const QString& toolTip, const QIcon& icon, std::function<void()> run);
    // Tool windows register here so the main window closes them in its
    // fixed order (frmColorPicker first ... frmCmdSyntaxChecker last).
    void registerToolWindow(const QString& name, QWidget* w);

    void SetColorArray(int n, ColorValue value);
    void StoreColors(); // the working colours become the ones saved
    void storeColors(const std::array<ColorValue, 8>& colors);
    void fncRecentFiles(const QString& path);
    const RecentFiles& recentFiles() const { return m_recent; }

    // Document commands.
    void mnuNew_Click();
    void mnuOpen_Click();
    void mnuSaveIt_Click();
    bool mnuSaveAs_Click(); // true when the document was written
    void mnuRecentFiles_Click(int index);
    void mnuHelp_Click();
    // The unsaved-work question; true when the caller may go on.
    bool askUnsavedWork();
    // Whole text in the regular colour and the editor font, caret at start.
    void formatAsPlainText();
    static bool isRichTextName(const QString& name);

    void setCaption(const QString& caption);
    void markChanged() { sDocumentChanged = true; }
    bool isChecked(const QString& actionName) const;
    void setChecked(const QString& actionName, bool on);
    void updateLockPanels();

    // Settings file path: sMainPath/Zarn_Edit.ini.
    QString settingsPath() const;

protected:
    void closeEvent(QCloseEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class Settings;
    void Form_Load(const StartupOptions& options);
    void buildMenus();
    void buildLayout();
    void layoutClient();
    void checkHelpFile();
    void loadSettingsFile();
    void loadCommandLine(const QStringList& arguments);
    bool loadDocument(const QString& path);
    bool saveDocument(const QString& path, const QString& title);
    bool QueryUnload();
    void SaveSettings();
    void onTextChange();
    void updateRecentMenu();
    void updateTogglePanels();
    void applySavedGeometry();
    QRectF frameTwips() const;

    rtfMain* m_rtf = nullptr;
    StatusBar* m_status = nullptr;
    QToolBar* m_toolBar = nullptr;
    QWidget* m_client = nullptr;
    CommonDialog m_dialog;
    RecentFiles m_recent;
    std::unique_ptr<modLoad> m_settings;
    std::unique_ptr<Settings> m_settingsTarget;
    std::array<QAction*, RecentFiles::kCount> m_recentActions {};
    QPointer<frmPopUp> m_popUp;
    QMap<QString, QPointer<QWidget>> m_toolWindows;
    bool m_loaded = false;
    bool m_closing = false;
    bool m_shownOnce = false;
    std::optional<QRectF> m_fileGeometry; // twips, as read from the settings file
};

} // namespace zarn
