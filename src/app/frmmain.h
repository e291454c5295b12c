#pragma once

#include "app/filewatch.h"
#include "app/recentfiles.h"
#include "app/recoverystore.h"
#include "app/redostack.h"
#include "app/undoring.h"
#include "bracers/bracerhost.h"
#include "colorizer/colorizerhost.h"
#include "compiler/compilerhost.h"
#include "document/colorvalue.h"
#include "finder/finderhost.h"
#include "platform/commondialog.h"
#include "search/searchhost.h"
#include "settings/extrasettings.h"
#include "tools/pickerhost.h"
#include "typing/tabshost.h"
#include "typing/typinghost.h"

#include <QElapsedTimer>
#include <QMainWindow>
#include <QMap>
#include <QPointer>
#include <algorithm>
#include <array>
#include <chrono>
#include <memory>
#include <optional>

class QToolBar;

namespace zarn {

class MenuCommands;
class RichSurface;
class ScriptDocument;
class StatusBar;
class frmPopUp;
class modLoad;
namespace bracers {
class PartnerHighlight;
}

struct StartupOptions {
    QString programDir; // where Help/ lives, and Zarn_Edit.ini unless settingsFile says
    QStringList arguments; // without the program name
    QString settingsFile; // empty: programDir + "/Zarn_Edit.ini"
    FileWatch::Options fileWatch; // how the open file is watched for changes by others
    // Copies of unsaved work for after a crash: on in the program, off in
    // tests unless they ask.
    bool recovery = false;
    QString recoveryFolder; // empty: the user's data folder
    std::chrono::milliseconds recoveryPause { 2000 };
    std::chrono::milliseconds recoveryLongest { 30000 };
};

// The main window: owns the document, the shared state every command
// reaches through its host, the menus and the wiring. What the commands do
// lives in their own folders.
class frmMain : public QMainWindow,
                private ColorizerHost,
                private BracerHost,
                private CompilerHost,
                private TypingHost,
                private TabsHost,
                private SearchHost,
                private PickerHost,
                private FinderHost {
    Q_OBJECT
public:
    explicit frmMain(const StartupOptions& options, QWidget* parent = nullptr);
    ~frmMain() override;

    // Read-only views of the state, for the other windows and tests.
    bool documentChanged() const { return sDocumentChanged; }
    QString activeFileName() const override { return sActiveFileName; }
    QString mainPath() const { return sMainPath; }
    QString helpDirPath() const override { return sHelpDirPath; }
    QString fontName() const { return sFontName; }
    int fontSize() const { return nFontSize; }
    QString commandCharacter() const override { return sCommandCharacter; }
    int tabWidth() const override { return nTabWidth; }
    ColorValue colorSlot(int k) const override;
    const UndoRing& undoRing() const { return vUndoRing; }
    const RedoStack& redoStack() const { return m_redo; }
    const RecentFiles& recentFiles() const { return m_recent; }

    ScriptDocument& document() override { return *m_document; }
    const ScriptDocument& document() const override { return *m_document; }
    RichSurface& editor() const { return *rtfMain; }
    StatusBar& statusBarPanels() const { return *m_status; }
    MenuCommands& menus() const { return *m_menus; }
    FileWatch& fileWatch() const { return *m_watch; }
    RecoveryKeeper* recovery() const { return m_recovery.get(); } // null when off
    CommonDialog& commonDialog() { return m_dialog; }
    frmPopUp& popUp();

    // The working colours' only writer.
    void SetColorArray(int n, ColorValue value) override;
    void fncRecentFiles(const QString& path);
    void ColorizeIt(int nStart, int nLength);
    void markChanged() override
    {
        sDocumentChanged = true;
        noteUnsaved();
    }
    bool inNotation() const override { return sInNotation; }
    // Inserts `s` at the caret in the colour of slot `c`, for the tool
    // windows.
    void InsertString(const QString& s, int c);

    // Document commands.
    void mnuNew_Click();
    void mnuOpen_Click();
    void mnuSaveIt_Click();
    bool mnuSaveAs_Click(); // true when the document was written
    void mnuRecentFiles_Click(int index);
    void mnuHelp_Click();
    // Edit commands.
    void mnuCutCopyPaste_Click(int index); // 1 Cut, 2 Copy, 3 Paste, 4 Select All
    void mnuFont_Click();
    void mnuSetBookMark_Click();
    void mnuGoToBookmark_Click();
    void mnuGoToLine_Click();
    // The unsaved-work question; true when the caller may go on.
    bool askUnsavedWork();
    static bool isRichTextName(const QString& name);

protected:
    void closeEvent(QCloseEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class Settings;

    // EditorHost
    int selStart() const override;
    int selLength() const override;
    void select(int start, int length) override;
    // ColorPickerHost
    void StoreColors(const std::array<ColorValue, 8>& colors) override;
    // WindowHost
    void registerToolWindow(const QString& name, QWidget* window) override;
    QWidget* mainWindow() override { return this; }
    void showInViewer(const QString& caption, const QString& text, const QString& fontName, int pointSize,
        bool bold, int caret) override;
    // ColorizerHost
    void showProgress(const QString& text) override;
    void setPainting(bool on) override;
    // BracerHost
    bool showActiveProgress() const override;
    void setLocked(bool on) override;
    // CompilerHost
    bool compileAddNotes() const override;
    bool compileLineFeeds() const override;
    // TypingHost
    RichSurface& surface() override { return *rtfMain; }
    bool autoComplete() const override;
    void setInNotation(bool on) override { sInNotation = on; }
    void setRecordUndo(bool on) override { bRecordUndo = on; }
    void undo() override;
    void redo() override;
    void restoreText(int position, int length, QString text);
    void editCommand(int index) override { mnuCutCopyPaste_Click(index); }
    void newDocument() override { mnuNew_Click(); }
    // TabsHost
    void fncSetTabs(int n) override { nTabWidth = std::clamp(n, 0, 255); }
    void setCommandCharacter(const QString& c) override { sCommandCharacter = c; }
    // SearchHost
    void focusEditor() override;
    void showSelection() override;
    void keepSelectionClearOf(const QRect& cover) override;
    void setFindNextEnabled(bool on) override;
    // PickerHost
    void insertString(const QString& s, int slot) override { InsertString(s, slot); }
    QFont editorFont() const override;
    // FinderHost
    void bringToFront() override;
    void matchBracer() override;
    void findNextBracer(int direction) override;

    void Form_Load(const StartupOptions& options);
    void buildLayout();
    void installCommands();
    void installEditCommands();
    void showPopUpMenu(const QPoint& globalPos);
    void updateCaretPanel();
    void markFormatted();
    void toggleAttribute(std::optional<bool> (RichSurface::*get)() const, void (RichSurface::*set)(bool));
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
    void updateLockPanels();
    void applySavedGeometry();
    QRectF frameTwips() const;
    QString settingsPath() const;
    QString extraSettingsPath() const { return ExtraSettings::pathBeside(settingsPath()); }
    void showSchemeColors();
    void setCaption(const QString& caption) { setWindowTitle(caption); }
    // Files changed by other programs.
    bool canAskNow() const;
    void askReload(const QString& path);
    void tellRemoved(const QString& path);
    bool mayOverwrite(const QString& path);
    // Copies of unsaved work.
    void startRecovery(const StartupOptions& options);
    void noteUnsaved();
    void discardRecovery();
    void offerRecovery();
    bool recoverFrom(const RecoveryOffer& offer);
    void reportUnreadable(const RecoveryOffer& offer, const QString& name);
    static QString documentName(const RecoveryOffer& offer);

    // Document state.
    bool sDocumentChanged = false;
    QString sActiveFileName;
    QString sMainPath;
    QString sHelpDirPath;
    QString m_settingsFile;
    QString sFontName;
    int nFontSize = 0;
    QString sCommandCharacter;
    bool sInNotation = false;
    int nTabWidth = 3;
    int nBookmark = 0; // an offset, of any size
    UndoRing vUndoRing;
    RedoStack m_redo; // what Undo took back
    bool m_restoring = false; // an undo or redo is changing the text
    bool bRecordUndo = false;
    std::array<ColorValue, 8> nColorArray {};

    // The document outlives its view: the destructor deletes the view first.
    std::unique_ptr<ScriptDocument> m_document;
    RichSurface* rtfMain = nullptr;
    StatusBar* m_status = nullptr;
    QToolBar* m_toolBar = nullptr;
    QWidget* m_client = nullptr;
    MenuCommands* m_menus = nullptr;
    FileWatch* m_watch = nullptr;
    std::unique_ptr<RecoveryKeeper> m_recovery;
    QStringList m_deferredArguments; // opened once the copies were offered
    bool m_offerPending = false;
    CommonDialog m_dialog;
    RecentFiles m_recent;
    std::unique_ptr<modLoad> m_settings;
    ExtraSettings m_extra; // options the settings file has no line for
    std::unique_ptr<bracers::PartnerHighlight> m_partner;
    std::unique_ptr<Settings> m_settingsTarget;
    QPointer<frmPopUp> m_popUp;
    QMap<QString, QPointer<QWidget>> m_toolWindows;
    bool m_loaded = false;
    QElapsedTimer m_progressPainted; // since panel 1 last showed progress
    bool m_progressUnpainted = false;
    bool m_closing = false;
    bool m_shownOnce = false;
    std::optional<QRectF> m_fileGeometry; // twips, as read from the settings file
};

} // namespace zarn
