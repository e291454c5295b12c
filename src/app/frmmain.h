#pragma once

#include "app/filewatch.h"
#include "app/openfile.h"
#include "app/recentfiles.h"
#include "bracers/bracerhost.h"
#include "colorizer/colorizerhost.h"
#include "compiler/compilerhost.h"
#include "document/colorvalue.h"
#include "edit/edithost.h"
#include "finder/finderhost.h"
#include "platform/commondialog.h"
#include "search/searchhost.h"
#include "settings/extrasettings.h"
#include "tools/assisthost.h"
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

class CompletedClosers;
class CommandRegistry;
class LiveFeatures;
class MenuCommands;
class RichSurface;
class ScriptDocument;
class FileChangeBar;
class StatusBar;
class frmPopUp;
class HelpAssist;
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

// The main window: owns the document, its view, the shared state every
// command reaches through its host, the menus and the wiring. The open
// file's state lives in OpenFile; what the commands do lives in their own
// folders.
class frmMain : public QMainWindow,
                private ColorizerHost,
                private BracerHost,
                private CompilerHost,
                private TypingHost,
                private EditHost,
                private TabsHost,
                private SearchHost,
                private PickerHost,
                private FinderHost,
                private AssistHost {
    Q_OBJECT
public:
    explicit frmMain(const StartupOptions& options, QWidget* parent = nullptr);
    ~frmMain() override;

    // Read-only views of the state, for the other windows and tests.
    bool documentChanged() const { return m_file->changed(); }
    QString activeFileName() const override { return m_file->name(); }
    QString mainPath() const { return sMainPath; }
    QString helpDirPath() const override { return sHelpDirPath; }
    QString fontName() const { return sFontName; }
    int fontSize() const { return nFontSize; }
    QString commandCharacter() const override { return sCommandCharacter; }
    int tabWidth() const override { return nTabWidth; }
    ColorValue colorSlot(int k) const override;
    const UndoRing& undoRing() const { return m_file->undoRing(); }
    const RedoStack& redoStack() const { return m_file->redoStack(); }
    const RecentFiles& recentFiles() const { return m_recent; }

    ScriptDocument& document() override { return *m_document; }
    const ScriptDocument& document() const override { return *m_document; }
    RichSurface& editor() const { return *rtfMain; }
    StatusBar& statusBarPanels() const { return *m_status; }
    LiveFeatures& live() const { return *m_live; }
    MenuCommands& menus() const { return *m_menus; }
    OpenFile& openFile() const { return *m_file; }
    FileWatch& fileWatch() const { return m_file->fileWatch(); }
    RecoveryKeeper* recovery() const { return m_file->recovery(); } // null when off
    CommonDialog& commonDialog() override { return m_dialog; }
    frmPopUp& popUp();

    // The working colours' only writer.
    void SetColorArray(int n, ColorValue value) override;
    void fncRecentFiles(const QString& path);
    void ColorizeIt(int nStart, int nLength);
    void markChanged() override { m_file->setChanged(true); }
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
    static bool isRichTextName(const QString& name) { return OpenFile::isRichTextName(name); }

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
    std::optional<ColorValue> selColor() const override;
    void setSelColor(ColorValue color) override;
    void setSelText(const QString& text) override;
    void typeNow(const QString& keys) override;
    void typeQueued(const QString& keys) override;
    bool autoComplete() const override;
    CompletedClosers* completedClosers() override;
    void setInNotation(bool on) override { sInNotation = on; }
    void setRecordUndo(bool on) override { m_file->setRecordUndo(on); }
    void undo() override { m_file->undo(editorLook()); }
    void redo() override { m_file->redo(editorLook()); }
    void editCommand(int index) override { mnuCutCopyPaste_Click(index); }
    void newDocument() override { mnuNew_Click(); }
    // EditHost (and commonDialog())
    RichSurface& surface() override { return *rtfMain; }
    bool keepsFormatting() const override { return m_file->keepsFormatting(); }
    int bookmark() const override { return nBookmark; }
    void setBookmark(int offset) override { nBookmark = offset; }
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
    // AssistHost
    void showStatus(const QString& text) override;
    bool busy() const override;
    // FinderHost
    void bringToFront() override;
    void matchBracer() override;
    void findNextBracer(int direction) override;

    void Form_Load(const StartupOptions& options);
    void buildLayout();
    void installCommands();
    void showPopUpMenu(const QPoint& globalPos, bool fromKeyboard);
    void scheduleCaretPanel();
    void updateCaretPanel();
    void layoutClient();
    void checkHelpFile();
    void loadSettingsFile();
    void loadCommandLine(const QStringList& arguments);
    // The editor font and the regular colour: what a plain-text file and
    // the text an undo puts back take.
    PlainLook editorLook() const;
    bool loadDocument(const QString& path);
    bool saveDocument(const QString& path);
    bool QueryUnload();
    void SaveSettings();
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
    void askReload(const QString& path);
    void tellRemoved(const QString& path);
    void reloadFromDisk();
    void dismissChangeBar();
    bool mayOverwrite(const QString& path);
    // Copies of unsaved work.
    void startRecovery(const StartupOptions& options);
    void offerRecovery();
    // Closes the tool windows and the viewer in their fixed order.
    void closeToolWindows();

    QString sMainPath;
    QString sHelpDirPath;
    QString m_settingsFile;
    QString sFontName;
    int nFontSize = 0;
    QString sCommandCharacter;
    bool sInNotation = false;
    int nTabWidth = 3;
    int nBookmark = 0; // an offset, of any size
    std::array<ColorValue, 8> nColorArray {};

    // The document outlives its view: the destructor deletes the view first.
    std::unique_ptr<ScriptDocument> m_document;
    std::unique_ptr<OpenFile> m_file; // gone before the document it follows
    RichSurface* rtfMain = nullptr;
    StatusBar* m_status = nullptr;
    FileChangeBar* m_changeBar = nullptr;
    QToolBar* m_toolBar = nullptr;
    QWidget* m_client = nullptr;
    MenuCommands* m_menus = nullptr;
    QStringList m_deferredArguments; // opened once the copies were offered
    bool m_offerPending = false;
    CommonDialog m_dialog;
    RecentFiles m_recent;
    std::unique_ptr<modLoad> m_settings;
    ExtraSettings m_extra; // options the settings file has no line for
    std::unique_ptr<LiveFeatures> m_live;
    void installLiveFeatures(CommandRegistry& r);
    std::unique_ptr<bracers::PartnerHighlight> m_partner;
    std::unique_ptr<CompletedClosers> m_closers;
    std::unique_ptr<Settings> m_settingsTarget;
    QPointer<frmPopUp> m_popUp;
    HelpAssist* m_assist = nullptr; // completion and hints, over rtfMain
    QMap<QString, QPointer<QWidget>> m_toolWindows;
    QElapsedTimer m_progressPainted; // since panel 1 last showed progress
    bool m_progressUnpainted = false;
    bool m_closing = false;
    bool m_shownOnce = false;
    bool m_caretPanelDue = false; // an update of the caret panel is posted
    std::optional<QRectF> m_fileGeometry; // twips, as read from the settings file
};

} // namespace zarn
