/*
 * Runs the editor's main window: it lays out the tool bar, text, change bar and status bar by hand
 * and joins them to the menus, the open file, the settings and the tool windows. Keys and menu
 * commands arrive as signals or registered functions, and many go on to free functions that see
 * this window through a host interface and call back into it. Loading, saving and starting anew go
 * through one OpenFile, whose file watch reports to the change bar. Start-up builds the layout,
 * then the commands, then reads the settings, because some options are applied by triggering menu
 * actions. Closing asks about unsaved work before it saves settings or closes tool windows.
 */
#include "frmmain.h"

#include "app/filechangebar.h"
#include "app/frmpopup.h"
#include "app/livefeatures.h"
#include "app/lockkeys.h"
#include "app/menucommands.h"
#include "app/popupaccessibility.h"
#include "app/settingsbridge.h"
#include "bracers/bracercommands.h"
#include "bracers/partnerhighlight.h"
#include "colorizer/colorizecommands.h"
#include "compiler/compilecommand.h"
#include "document/filestore.h"
#include "document/plaintextcodec.h"
#include "document/scriptdocument.h"
#include "edit/editcommands.h"
#include "finder/frmcmdsyntaxchecker.h"
#include "platform/prompter.h"
#include "platform/richsurface.h"
#include "platform/statusbar.h"
#include "search/dlgfind.h"
#include "search/dlgreplace.h"
#include "search/keepclear.h"
#include "settings/modload.h"
#include "tools/frmtoolsansiprocs.h"
#include "tools/frmtoolscmdprocpicker.h"
#include "tools/helpassist.h"
#include "typing/completedclosers.h"
#include "typing/tabcommands.h"
#include "typing/typingcommands.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QSessionManager>
#include <QShortcut>
#include <QStyle>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTimer>
#include <QToolBar>
#include <utility>

namespace zarn {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// The order in which the other windows close before this one.
const char* const kToolWindowOrder[]
    = { "frmColorPicker", "frmToolsAnsiProcs", "frmToolsCmdProcPicker", "frmToolsAscChar", "dlgSetTabs",
          "dlgFind", "dlgReplace", "frmPopUp", "dlgCmdChar", "frmCmdSyntaxChecker", "frmProblems" };

// Menu captions show "&" literally.
QString escapeAmpersands(QString s)
{
    // Qt takes a single "&" in an action's text as the mark of a mnemonic: "a&b.txt" would show as
    // "ab.txt" with b underlined. Doubled, it shows as the name is.
    return s.replace(QLatin1Char('&'), QLatin1String("&&"));
}

} // namespace

frmMain::frmMain(const StartupOptions& options, QWidget* parent)
    : QMainWindow(parent)
    , m_document(std::make_unique<ScriptDocument>())
    , m_file(std::make_unique<OpenFile>(*m_document, options.fileWatch))
    , m_settings(std::make_unique<modLoad>())
{
    setObjectName(QStringLiteral("frmMain"));
    m_settingsTarget = std::make_unique<Settings>(*this);
    // The layout makes m_menus, rtfMain and the status bar, and installCommands hands all three
    // on, so the two calls cannot change places.
    buildLayout();
    installCommands();
    connect(m_file.get(), &OpenFile::captionChanged, this, &frmMain::setCaption);
    FileWatch& watch = m_file->fileWatch();
    // The bar takes no key of the text's, so it may show at once.
    watch.setAskGate([this] { return !m_closing; });
    // Both signals come from the watch's delivery timer, not from inside check(). The handlers
    // only show the bar and return, so the hold the watch keeps around the signal ends at once and
    // a later change can still be told while the bar is up.
    connect(&watch, &FileWatch::changedOnDisk, this, &frmMain::askReload);
    connect(&watch, &FileWatch::removedFromDisk, this, &frmMain::tellRemoved);
    Form_Load(options);
}

frmMain::~frmMain()
{
    // The tool windows are our children, deleted only after this window's
    // hosts are gone, and they call back into them as they close.
    closeToolWindows();
    // A tool window may already have deleted itself on closing. The QPointer is then null and
    // deleting it does nothing. The viewer is held here and in m_popUp, which is null in the same
    // way by the time it is deleted below.
    for (const QPointer<QWidget>& w : std::as_const(m_toolWindows))
        delete w.data();
    delete m_popUp.data();
    // The closers were built on the text surface and the document, so they go while both still
    // exist.
    m_closers.reset();
    delete rtfMain;
}

// Uses close() rather than delete, so each window handles its own closing while this one can still
// answer it. A name that was never registered, or whose window is gone, gives null and is passed
// over. On a normal exit this runs twice, from QueryUnload and from the destructor, and the second
// run must find little or nothing to do.
void frmMain::closeToolWindows()
{
    for (const char* name : kToolWindowOrder)
        if (QWidget* w = m_toolWindows.value(QString::fromLatin1(name)))
            w->close();
}

// ---- construction -------------------------------------------------------

void frmMain::buildLayout()
{
    // The parts are plain children of m_client with no Qt layout behind them: layoutClient sets
    // their geometry, so whatever changes a part's height has to call it.
    m_client = new QWidget(this);
    setCentralWidget(m_client);
    m_toolBar = new QToolBar(QStringLiteral("Toolbar"), m_client);
    m_toolBar->setObjectName(QStringLiteral("tlbMain"));
    m_toolBar->setIconSize(QSize(16, 16));
    rtfMain = new RichSurface(*m_document, m_client);
    rtfMain->setObjectName(QStringLiteral("rtfMain"));
    m_partner = std::make_unique<bracers::PartnerHighlight>(*rtfMain);
    m_partner->setEnabled(true);
    m_closers = std::make_unique<CompletedClosers>(*m_document, *rtfMain);
    // Panel 6, the caret's line and column, is ours: the first five keep
    // their places.
    FileChangeBar::installAccessibility();
    m_changeBar = new FileChangeBar(m_client);
    // Each way of leaving the bar lays the client out again, because the text's top and height
    // depend on whether the bar shows, and gives the keyboard back to the text.
    connect(m_changeBar, &FileChangeBar::reloadClicked, this, [this] {
        layoutClient();
        reloadFromDisk();
        rtfMain->setFocus();
    });
    connect(m_changeBar, &FileChangeBar::keepClicked, this, [this] {
        layoutClient();
        // What is on screen is no longer what is on disk.
        markChanged();
        rtfMain->setFocus();
    });
    connect(m_changeBar, &FileChangeBar::leave, this, [this] {
        layoutClient();
        rtfMain->setFocus();
    });
    // After the open file has taken the edit as unsaved work.
    for (auto signal : { &ScriptDocument::Change, &ScriptDocument::UserEdited })
        connect(m_document.get(), signal, m_changeBar,
            [this] { m_changeBar->setUnsavedWork(m_file->changed()); });
    connect(m_file.get(), &OpenFile::captionChanged, m_changeBar,
        [this] { m_changeBar->setUnsavedWork(m_file->changed()); });
    // F6 moves the keyboard to the bar and back.
    auto* toBar = new QShortcut(QKeySequence(Qt::Key_F6), this);
    connect(toBar, &QShortcut::activated, this, [this] {
        if (m_changeBar->isAncestorOf(QApplication::focusWidget()))
            rtfMain->setFocus();
        else
            m_changeBar->enter();
    });
    // Panel 1 takes status and progress text, 2 and 3 are clickable toggles, 4 and 5 show the lock
    // keys and 6 the caret. The captions of 4 and 5 are set once here; updateLockPanels only
    // enables or disables them.
    m_status = new StatusBar(LiveFeatures::kPanel, m_client);
    m_status->setObjectName(QStringLiteral("staStatusBar"));
    m_status->setPanelToolTip(2, QStringLiteral("Auto-Complete Bracers"));
    m_status->setPanelToolTip(3, QStringLiteral("Word Wrap"));
    m_status->setPanelText(4, QStringLiteral("CAPS"));
    m_status->setPanelText(5, QStringLiteral("NUM"));
    m_status->setPanelToolTip(6, QStringLiteral("Line and column"));
    // A fixed size: the caret moves at every key, and a new width would lay
    // out and repaint the whole bar each time.
    m_status->setPanelFixedWidth(
        6, m_status->panel(6)->fontMetrics().horizontalAdvance(QStringLiteral("Ln 9999999, Col 99999")) + 12);
    // The client area is designed 7395 by 4590 twips.
    resize(qRound(7395 / RichSurface::twipsPerPixelX()), qRound(4590 / RichSurface::twipsPerPixelY()));
    m_menus = new MenuCommands(*this, *m_toolBar);
    exposePopupMenu(*m_menus->popUp());

    // A click triggers the menu action instead of changing the option itself, so the check mark,
    // the command and the panel cannot drift apart.
    connect(m_status, &StatusBar::PanelClick, this, [this](int index) {
        if (index == 2)
            m_menus->items().mnuAutoCompleteBracers->trigger();
        else if (index == 3)
            m_menus->items().mnuWordWrap->trigger();
    });
    // Slots run in the order they were connected, and the arguments go by reference. The typing
    // rules therefore see each key first and may set drop, which the popup menu's handler further
    // down respects.
    connect(rtfMain, &RichSurface::KeyDown, this,
        [this](KeyDownArgs& k) { handleKeyDown(static_cast<TypingHost&>(*this), k); });
    connect(rtfMain, &QPlainTextEdit::cursorPositionChanged, this, &frmMain::scheduleCaretPanel);
    connect(rtfMain, &RichSurface::KeyPress, this,
        [this](KeyPressArgs& k) { handleKeyPress(static_cast<TypingHost&>(*this), k); });
    // The right button opens the popup menu at the mouse; the Menu key and
    // Shift+F10 open it at the caret, for the keyboard.
    connect(rtfMain, &RichSurface::MouseDown, this,
        [this](Qt::MouseButton button, Qt::KeyboardModifiers, QPoint pos) {
            if (button == Qt::RightButton)
                showPopUpMenu(rtfMain->viewport()->mapToGlobal(pos), false);
        });
    connect(rtfMain, &RichSurface::KeyDown, this, [this](KeyDownArgs& k) {
        if (k.drop)
            return;
        // The modifiers are compared whole, so Ctrl+Shift+F10 or Shift+Menu does not open the menu
        // and stays free for other uses.
        const bool menuKey = k.key == Qt::Key_Menu && k.modifiers == Qt::NoModifier;
        const bool shiftF10 = k.key == Qt::Key_F10 && k.modifiers == Qt::ShiftModifier;
        if (menuKey || shiftF10) {
            k.drop = true;
            showPopUpMenu(rtfMain->viewport()->mapToGlobal(rtfMain->cursorRect().bottomLeft()), true);
        }
    });
    rtfMain->installEventFilter(this);
    // After the key rules' handlers: it takes the keys they leave.
    m_assist = new HelpAssist(static_cast<AssistHost&>(*this), this);
    // At the end of the session the question is asked only if the session manager allows it; the
    // order of the two tests matters. Cancel calls the logout off, and so does Yes, since
    // askUnsavedWork returns true only when nothing is unsaved or the answer is No.
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager& manager) {
        if (manager.allowsInteraction() && !askUnsavedWork())
            manager.cancel();
    });
}

// Colour as you type and the problems panel: panel 7, their menu items and
// options.
void frmMain::installLiveFeatures(CommandRegistry& r)
{
    // The live colours get functions, not copies: the scheme, the permission to colour and the
    // visible range are read afresh at each call, so a changed colour or a newly opened file needs
    // no new host.
    LiveColors::Host colors {
        [this] {
            colorizer::LiveScheme s;
            for (int k = 0; k < 8; ++k)
                s.colors[size_t(k)] = nColorArray[size_t(k)];
            s.commandCharacter = sCommandCharacter;
            return s;
        },
        [this] { return !m_file->keepsFormatting(); },
        [this] {
            // The visible range runs from the character at the viewport's top left to the one at
            // its bottom right. Both are turned into the document's own positions, because a long
            // line shown in several blocks makes the editor's positions differ from them.
            const QRect v = rtfMain->viewport()->rect();
            return colorizer::RawRange { m_document->rawPosition(
                                             rtfMain->cursorForPosition(v.topLeft()).position()),
                m_document->rawPosition(rtfMain->cursorForPosition(v.bottomRight()).position()) };
        },
    };
    m_live = std::make_unique<LiveFeatures>(LiveFeatures::Parts { *m_document, *rtfMain, *m_status, *this,
        std::move(colors), [this] { return nColorArray[size_t(colorizer::Slot::Operator)]; },
        [this](const QString& name, QWidget* w) { registerToolWindow(name, w); } });
    m_live->installCommands(r);
    // A key rule may colour without an edit: the caret's line is scanned again.
    connect(rtfMain, &RichSurface::KeyPress, this, [this](KeyPressArgs&) {
        // This handler was connected after the typing rules' own, so the rules have already run
        // for this key when the line is scanned.
        if (m_live->colors().isEnabled())
            m_live->colors().rescanAt(m_document->rawPosition(rtfMain->textCursor().position()));
    });
}

void frmMain::registerToolWindow(const QString& name, QWidget* w)
{
    // Registering makes the destructor delete the window, but closeToolWindows finds it only if
    // the name is also in kToolWindowOrder. A second window under the same name takes the place of
    // the first in the map.
    m_toolWindows[name] = w;
}

void frmMain::installCommands()
{
    CommandRegistry& r = *m_menus;
    r.registerCommand(QStringLiteral("mnuNew"), [this] { mnuNew_Click(); });
    r.registerCommand(QStringLiteral("mnuOpen"), [this] { mnuOpen_Click(); });
    r.registerCommand(QStringLiteral("mnuSaveIt"), [this] { mnuSaveIt_Click(); });
    r.registerCommand(QStringLiteral("mnuSaveAs"), [this] { mnuSaveAs_Click(); });
    // Exit goes through close(), so closeEvent asks about unsaved work just as for the window's
    // own close button.
    r.registerCommand(QStringLiteral("mnuExit"), [this] { close(); });
    for (int i = 0; i < RecentFiles::kCount; ++i)
        r.registerCommand(QStringLiteral("mnuRecentFiles%1").arg(i), [this, i] { mnuRecentFiles_Click(i); });
    // A checkable action has changed its check mark before its command runs, so the command reads
    // the new state and needs none of its own.
    r.registerCommand(QStringLiteral("mnuWordWrap"), [this] {
        rtfMain->setLineWrapMode(
            m_menus->items().mnuWordWrap->isChecked() ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
        updateTogglePanels();
    });
    // Only the panel needs refreshing: autoComplete() reads the check mark each time the typing
    // rules ask.
    r.registerCommand(QStringLiteral("mnuAutoCompleteBracers"), [this] { updateTogglePanels(); });
    // Clears at both turning on and turning off, so closers noted before the option went off are
    // not typed over after it comes back.
    r.registerCommand(QStringLiteral("mnuTypeOverClosers"), [this] { m_closers->clear(); });
    r.registerCommand(QStringLiteral("mnuLineNumbers"),
        [this] { rtfMain->setLineNumbers(m_menus->items().mnuLineNumbers->isChecked()); });
    r.registerCommand(QStringLiteral("mnuHelp"), [this] { mnuHelp_Click(); });
    r.registerCommand(QStringLiteral("mnuCompleteWord"), [this] { m_assist->completeWord(); });
    r.registerCommand(QStringLiteral("mnuSyntaxHint"), [this] { m_assist->showHint(); });
    r.registerCommand(QStringLiteral("mnuHelpForWord"), [this] { m_assist->helpForWord(); });
    r.registerCommand(QStringLiteral("mnuCompleteFromHelp"), [this] {
        m_assist->setEnabled(m_menus->action(QStringLiteral("mnuCompleteFromHelp"))->isChecked());
    });
    installEditCommands(r, static_cast<EditHost&>(*this));
    r.registerCommand(QStringLiteral("mnuUndo"), [this] { undo(); });
    r.registerCommand(QStringLiteral("mnuRedo"), [this] { redo(); });
    installTabCommands(r, static_cast<TabsHost&>(*this));
    installFindCommands(r, static_cast<SearchHost&>(*this));
    installReplaceCommands(r, static_cast<SearchHost&>(*this));
    installPickerCommand(r, static_cast<PickerHost&>(*this));
    installToolWindowCommands(r, static_cast<ToolsHost&>(*this));
    installFinderCommand(r, static_cast<FinderHost&>(*this));
    installColorizerCommands(r, static_cast<ColorizerHost&>(*this));
    installBracerCommands(r, static_cast<BracerHost&>(*this));
    installCompilerCommands(r, static_cast<const CompilerHost&>(*this));
    installLiveFeatures(r);
    // Comes after the last registration, the live features' included. The recent entries get their
    // captions once the menus are built.
    m_menus->build();
    updateRecentMenu();
}

// ---- start-up -----------------------------------------------------------

void frmMain::Form_Load(const StartupOptions& options)
{
    setCaption(QStringLiteral("Zarn Edit - v1.1.5"));
    // These are starting values, set before loadSettingsFile so that what the file holds can
    // replace them.
    sInNotation = false;
    nTabWidth = 3;
    // The program folder has to be known first: the help check builds its path from it, and so
    // does settingsPath() when no settings file was named.
    sMainPath = QDir::cleanPath(options.programDir);
    m_settingsFile = options.settingsFile;
    checkHelpFile();
    loadSettingsFile();
    m_settings->StoreColors(nColorArray);
    showSchemeColors();
    rtfMain->setSelColor(nColorArray[0]);
    QFont gutterFont(sFontName);
    // QFont accepts only point sizes above zero, so a size of 0 in the settings leaves the font's
    // default.
    if (nFontSize > 0)
        gutterFont.setPointSize(nFontSize);
    rtfMain->setGutterFont(gutterFont);
    startRecovery(options);
    // With copies to offer, the file named on the command line waits for the
    // answers: recovered work stays in front.
    if (m_offerPending)
        m_deferredArguments = options.arguments;
    else
        loadCommandLine(options.arguments);
    updateTogglePanels();
    updateLockPanels();
    updateCaretPanel();
    m_file->startHistory();
}

void frmMain::checkHelpFile()
{
    // Lists the folder instead of asking whether the file exists. The list holds the names as they
    // are stored and contains() compares case, so "00cphelp.txt" is turned down even on a file
    // system that ignores case.
    const QString dir = sMainPath + QStringLiteral("/Help");
    // The name must match exactly, letter case included.
    if (QDir(dir).entryList(QDir::Files).contains(QStringLiteral("00CPhelp.txt"))) {
        sHelpDirPath = dir;
        return;
    }
    sHelpDirPath.clear();
    MsgBox(QStringLiteral("Cannot locate 00CPhelp.txt") + kCrLf
            + QStringLiteral("Place the 00CPhelp.txt file in a sub-directory called 'Help' off the dir where "
                             "Zarn_Edit.exe is."),
        MsgStyle::Ok, QStringLiteral("eep!"));
}

QString frmMain::settingsPath() const
{
    // A file named in the start-up options wins over the one beside the program.
    return m_settingsFile.isEmpty() ? sMainPath + QStringLiteral("/Zarn_Edit.ini") : m_settingsFile;
}

void frmMain::loadSettingsFile()
{
    // Defaults go in before the file is read, so an entry the file lacks, or a whole file that
    // cannot be read, still leaves every setting with a value. A failed read is not reported, as a
    // first start has no file yet.
    modLoad::applyDefaults(*m_settingsTarget);
    QByteArray bytes;
    QString error;
    if (filestore::readFile(settingsPath(), &bytes, &error))
        m_settings->LoadSettings(bytes, *m_settingsTarget);
    applySavedGeometry();
    // A file that cannot be read leaves these options at their defaults.
    m_extra.read(extraSettingsPath());
    // trigger() flips the check mark and runs the command; it does not set a state. This relies on
    // line numbers and type-over starting off and help completion starting on, so an action is
    // triggered only where the option differs from that. Running this function a second time would
    // flip them back.
    if (m_extra.toggle(u"LineNumbers", false))
        m_menus->items().mnuLineNumbers->trigger();
    if (m_extra.toggle(u"TypeOverClosers", false))
        m_menus->items().mnuTypeOverClosers->trigger();
    if (!m_extra.toggle(u"CompleteFromHelp", true))
        m_menus->action(QStringLiteral("mnuCompleteFromHelp"))->trigger();
    m_live->readOptions(m_extra);
}

void frmMain::loadCommandLine(const QStringList& arguments)
{
    if (arguments.isEmpty() || arguments.first().isEmpty())
        return;
    QString path = arguments.first();
    // The size test keeps a lone quote from counting as both the opening and the closing one. A
    // quoted "my file.rtf" loses its quotes, and a pair with nothing between them becomes empty
    // and is ignored below.
    if (path.size() >= 2 && path.startsWith(QLatin1Char('"')) && path.endsWith(QLatin1Char('"')))
        path = path.mid(1, path.size() - 2);
    if (path.isEmpty())
        return;
    // Made absolute here, so the name kept for saving and watching does not depend on the working
    // folder later on.
    path = QFileInfo(path).absoluteFilePath();
    loadDocument(path);
}

// ---- document -----------------------------------------------------------

PlainLook frmMain::editorLook() const
{
    return PlainLook { sFontName, double(nFontSize), nColorArray[0] };
}

// Loads `path` as the document; on failure says why and leaves the document
// as it was.
bool frmMain::loadDocument(const QString& path)
{
    // The bar is dismissed only after a successful load. On failure the old document stays, and so
    // does what the bar says about its file.
    const FileResult r = m_file->open(path, editorLook());
    if (r.ok)
        dismissChangeBar();
    if (!r.ok)
        MsgBox(failureMessage(QStringLiteral("Unable to open the file"), path, r.error), MsgStyle::Ok,
            QStringLiteral("eep!"));
    return r.ok;
}

bool frmMain::saveDocument(const QString& path)
{
    // Asked before anything is written. A refusal returns false without a message, since the user
    // has just answered; callers treat it like a failed save and leave the recent files alone.
    if (!mayOverwrite(path))
        return false;
    const FileResult r = m_file->save(path);
    if (r.ok)
        dismissChangeBar();
    if (!r.ok)
        MsgBox(failureMessage(QStringLiteral("Unable to save the file"), path, r.error), MsgStyle::Ok,
            QStringLiteral("eep!"));
    return r.ok;
}

// ---- files changed by other programs --------------------------------------

void frmMain::askReload(const QString& path)
{
    // The layout follows showChanged, because layoutClient gives the bar room only when its kind
    // is no longer None.
    m_changeBar->showChanged(path, m_file->changed());
    layoutClient();
}

void frmMain::tellRemoved(const QString& path)
{
    m_changeBar->showRemoved(path);
    layoutClient();
    // Save writes it again.
    markChanged();
}

void frmMain::reloadFromDisk()
{
    const QString path = m_file->name();
    // The reload replaces the text, so the caret is noted first and put back afterwards.
    const int caret = rtfMain->selStart();
    const FileResult r = m_file->reload(editorLook());
    if (!r.ok) {
        MsgBox(failureMessage(QStringLiteral("Unable to open the file"), path, r.error), MsgStyle::Ok,
            QStringLiteral("eep!"));
        return;
    }
    // The file may have become shorter: a caret at 500 in a text now 300 characters long goes to
    // 300, its end.
    rtfMain->setSelStart(std::min(caret, m_document->length()));
}

void frmMain::dismissChangeBar()
{
    // With no bar showing, the text already has the full height, so the layout is spared on an
    // ordinary load or save.
    if (m_changeBar->kind() == FileChangeBar::Kind::None)
        return;
    m_changeBar->dismiss();
    layoutClient();
}

bool frmMain::mayOverwrite(const QString& path)
{
    // The content is compared at this moment, without waiting for the settle time, so a change the
    // watch has not told yet is caught too. For a path that is not the watched file, or a watched
    // file that is missing, the answer is false and no question comes from here.
    if (!m_file->fileWatch().differsFromRecorded(path))
        return true;
    // No is the default button, so Enter pressed by habit does not overwrite the other program's
    // work.
    return MsgBox(QStringLiteral("The file") + kCrLf + path + kCrLf
                   + QStringLiteral("has been changed by another program since it was opened. Overwrite it?"),
               MsgStyle::YesNoDefaultNo)
        == MsgAnswer::Yes;
}

// ---- copies of unsaved work ---------------------------------------------------

void frmMain::startRecovery(const StartupOptions& options)
{
    if (!options.recovery)
        return;
    const QString folder
        = options.recoveryFolder.isEmpty() ? RecoveryStore::defaultFolder() : options.recoveryFolder;
    RecoveryKeeper& keeper = m_file->startRecovery(folder, options.recoveryPause, options.recoveryLongest);
    // Once a run; editing goes on without copies.
    connect(&keeper, &RecoveryKeeper::failed, this, [](const QString& where, const QString& reason) {
        MsgBox(failureMessage(QStringLiteral("Unable to keep a copy of the unsaved work in"), where, reason),
            MsgStyle::Ok, QStringLiteral("eep!"));
    });
    // Set whenever recovery is on, whether or not there are copies. showEvent then runs
    // offerRecovery, which loads the command line's file itself if nothing was recovered; with
    // recovery off, Form_Load loads it directly.
    m_offerPending = true;
}

// Once the window is up; recovered work stays in front of the command
// line's file.
void frmMain::offerRecovery()
{
    m_offerPending = false;
    // The optional tells "recovered, caret at 0" from "nothing recovered": the test is for
    // presence, not for the caret's value.
    if (const std::optional<int> caret = m_file->offerRecovery())
        select(*caret, 0);
    else
        loadCommandLine(m_deferredArguments);
    m_deferredArguments.clear();
}

// ---- document commands ----------------------------------------------------------

bool frmMain::askUnsavedWork()
{
    // True means the caller may replace or drop the document: nothing is unsaved, or the user
    // answered No. Cancel returns false, and so does Yes after Save As has run, so the command
    // that asked stops there and has to be given again.
    if (!m_file->changed())
        return true;
    const MsgAnswer a = MsgBox(
        QStringLiteral("You have unsaved work.") + kCrLf + kCrLf + QStringLiteral("Do you want to Save?"),
        MsgStyle::YesNoCancelWarning, QStringLiteral("eep!"));
    if (a == MsgAnswer::Yes) {
        mnuSaveAs_Click();
        return false;
    }
    return a == MsgAnswer::No;
}

void frmMain::mnuNew_Click()
{
    if (!askUnsavedWork())
        return;
    m_file->startNew();
    dismissChangeBar();
}

void frmMain::mnuOpen_Click()
{
    if (!askUnsavedWork())
        return;
    m_dialog.CancelError = true;
    m_dialog.Filter = QStringLiteral("Rich Text (*.rtf)|*.rtf|Plain Text (*.txt)|*.txt|All Files|*.*");
    // The filter is a row of description and pattern pairs counted from 1, so 3 selects All Files.
    m_dialog.FilterIndex = 3;
    if (!m_dialog.ShowOpen())
        return;
    loadDocument(m_dialog.FileName);
}

void frmMain::mnuSaveIt_Click()
{
    // An empty name means the document has no file yet, so Save turns into Save As. The path joins
    // the recent files only once it has been written.
    const QString path = m_file->name();
    if (path.isEmpty()) {
        mnuSaveAs_Click();
        return;
    }
    if (saveDocument(path))
        fncRecentFiles(path);
}

bool frmMain::mnuSaveAs_Click()
{
    // Returns true only when the file was written. A cancelled dialog, an empty file title, a
    // refused overwrite and a failed save all give false.
    m_dialog.CancelError = false;
    if (!m_dialog.ShowSave() || m_dialog.FileTitle.isEmpty())
        return false;
    const QString path = m_dialog.FileName;
    if (!saveDocument(path))
        return false;
    fncRecentFiles(path);
    return true;
}

void frmMain::mnuRecentFiles_Click(int index)
{
    if (index < 0 || index >= RecentFiles::kCount)
        return;
    // The entry is checked before the question about unsaved work, so nobody is asked to give up
    // work for a file that is gone. A folder under that name is refused as well.
    const QString path = m_recent.at(index);
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        MsgBox(QStringLiteral("The file you're trying to open does not exist!"), MsgStyle::Ok,
            QStringLiteral("eep!"));
        return;
    }
    if (!askUnsavedWork())
        return;
    if (loadDocument(path))
        m_dialog.FileName = path;
}

void frmMain::fncRecentFiles(const QString& path)
{
    m_recent.push(path);
    updateRecentMenu();
}

void frmMain::updateRecentMenu()
{
    // The menu has a fixed number of entries; unused ones are hidden, not removed, so entry i
    // stays slot i of the list.
    for (int i = 0; i < RecentFiles::kCount; ++i) {
        QAction* a = m_menus->recentEntry(i);
        a->setText(escapeAmpersands(m_recent.at(i)));
        a->setVisible(!m_recent.at(i).isEmpty());
    }
}

// ---- typing -----------------------------------------------------------------

bool frmMain::autoComplete() const
{
    return m_menus->items().mnuAutoCompleteBracers->isChecked();
}

CompletedClosers* frmMain::completedClosers()
{
    // Null is how the typing rules learn that type-over is off, so callers must test it. The
    // object itself lives on and is only emptied by the menu command.
    return m_menus->items().mnuTypeOverClosers->isChecked() ? m_closers.get() : nullptr;
}

void frmMain::matchBracer()
{
    mnuMatchBracers_Click(static_cast<BracerHost&>(*this));
}

void frmMain::findNextBracer(int direction)
{
    mnuFindBracer_Click(static_cast<BracerHost&>(*this), direction);
}

QFont frmMain::editorFont() const
{
    // As the document holds it at the caret; the settings' font over a mix.
    QFont f(rtfMain->selFontName().value_or(sFontName));
    const double size = rtfMain->selFontSize().value_or(double(nFontSize));
    if (size > 0)
        f.setPointSizeF(size);
    return f;
}

void frmMain::bringToFront()
{
    raise();
    activateWindow();
    rtfMain->setFocus();
}

// A key moves the caret more than once (typed, then completed or taken
// back): the panel shows where it ends, once the turn of the event loop is
// over.
void frmMain::scheduleCaretPanel()
{
    // exchange() sets the flag and returns its old value: the first caret move of a turn queues
    // the update, and further moves return here.
    if (std::exchange(m_caretPanelDue, true))
        return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the update, so a caret move after this point queues a new one. With
            // this window as the context, Qt drops the call if the window is destroyed first.
            m_caretPanelDue = false;
            updateCaretPanel();
        },
        Qt::QueuedConnection);
}

void frmMain::updateCaretPanel()
{
    // Lines are paragraphs and columns count characters from 1, a tab one,
    // as the bracer check reports them: from the start of the caret's line,
    // which a long line shown in several blocks has in its first block.
    const QTextCursor c = rtfMain->textCursor();
    // lineOf counts from 0, the panel from 1. With the caret at raw position 120 in line index 4
    // that starts at 100, the panel shows "Ln 5, Col 21".
    const int line = m_document->lineOf(c.block());
    m_status->setPanelText(6,
        QStringLiteral("Ln %1, Col %2")
            .arg(line + 1)
            .arg(m_document->rawPosition(c.position()) - m_document->lineStart(line) + 1));
}

void frmMain::showPopUpMenu(const QPoint& globalPos, bool fromKeyboard)
{
    QMenu* menu = m_menus->popUp();
    if (!menu)
        return;
    // popup() returns at once, unlike exec(), so the first item can be made active below while the
    // menu is open.
    menu->popup(globalPos);
    // As a menu of the menu bar opened from the keyboard: the first item has
    // the focus, so a screen reader says where the keys now are.
    if (!fromKeyboard)
        return;
    for (QAction* a : menu->actions()) {
        if (!a->isSeparator() && a->isVisible() && a->isEnabled()) {
            menu->setActiveAction(a);
            break;
        }
    }
}

void frmMain::focusEditor()
{
    rtfMain->setFocus();
}

void frmMain::showSelection()
{
    rtfMain->ensureCursorVisible();
}

void frmMain::keepSelectionClearOf(const QRect& cover)
{
    search::scrollSelectionClear(*rtfMain, cover);
}

void frmMain::setFindNextEnabled(bool on)
{
    m_menus->items().mnuFindNext->setEnabled(on);
    m_menus->items().mnuFindPrevious->setEnabled(on);
}

std::optional<ColorValue> frmMain::selColor() const
{
    return rtfMain->selColor();
}

void frmMain::setSelColor(ColorValue color)
{
    rtfMain->setSelColor(color);
}

void frmMain::setSelText(const QString& text)
{
    rtfMain->setSelText(text);
}

void frmMain::typeNow(const QString& keys)
{
    rtfMain->typeNow(keys);
}

void frmMain::typeQueued(const QString& keys)
{
    rtfMain->typeQueued(keys);
}

void frmMain::InsertString(const QString& s, int c)
{
    // The zarn:: is needed: inside the class the plain name finds this member, which hides the
    // free function. The same holds for the edit commands and ColorizeIt below.
    zarn::InsertString(static_cast<TypingHost&>(*this), s, c);
}

// ---- edit commands ------------------------------------------------------------

void frmMain::mnuCutCopyPaste_Click(int index)
{
    zarn::mnuCutCopyPaste_Click(static_cast<EditHost&>(*this), index);
}

void frmMain::mnuFont_Click()
{
    zarn::mnuFont_Click(static_cast<EditHost&>(*this));
}

void frmMain::mnuSetBookMark_Click()
{
    zarn::mnuSetBookMark_Click(static_cast<EditHost&>(*this));
}

void frmMain::mnuGoToBookmark_Click()
{
    zarn::mnuGoToBookmark_Click(static_cast<EditHost&>(*this));
}

void frmMain::mnuGoToLine_Click()
{
    zarn::mnuGoToLine_Click(static_cast<EditHost&>(*this));
}

// ---- colours ------------------------------------------------------------

ColorValue frmMain::colorSlot(int k) const
{
    // A slot outside the array reads as 0 here, and SetColorArray ignores a write to one, so
    // neither can reach past the array.
    return k >= 0 && k < int(nColorArray.size()) ? nColorArray[size_t(k)] : ColorValue(0);
}

void frmMain::SetColorArray(int n, ColorValue value)
{
    if (n < 0 || n >= int(nColorArray.size()))
        return;
    // Stored first, because the live colours read the scheme back from this array. m_live is null
    // until installLiveFeatures has run, hence the test.
    nColorArray[size_t(n)] = value;
    if (m_live)
        m_live->schemeChanged();
    if (n == 0 || n == 5)
        showSchemeColors();
}

// The background, and what is drawn from it and the regular colour.
void frmMain::showSchemeColors()
{
    rtfMain->setBackColor(nColorArray[5]);
    rtfMain->setGutterColors(nColorArray[0], nColorArray[5]);
    m_partner->setBackground(nColorArray[5]);
}

void frmMain::StoreColors(const std::array<ColorValue, 8>& colors)
{
    m_settings->StoreColors(colors);
}

void frmMain::ColorizeIt(int nStart, int nLength)
{
    zarn::ColorizeIt(static_cast<ColorizerHost&>(*this), nStart, nLength);
}

// ---- hosts ----------------------------------------------------------------

int frmMain::selStart() const
{
    return rtfMain->selStart();
}

int frmMain::selLength() const
{
    return rtfMain->selLength();
}

void frmMain::select(int start, int length)
{
    rtfMain->select(start, length);
}

void frmMain::showInViewer(
    const QString& caption, const QString& text, const QString& fontName, int pointSize, bool bold, int caret)
{
    popUp().showText(caption, text, fontName, pointSize, bold, caret);
}

void frmMain::showStatus(const QString& text)
{
    m_status->setPanelText(1, text);
}

bool frmMain::busy() const
{
    // Timers and queued calls still run under a modal dialog, so a running command alone would not
    // tell the whole story.
    return QApplication::activeModalWidget() != nullptr || m_menus->commandRunning();
}

void frmMain::showProgress(const QString& text)
{
    // A run of a few milliseconds is not spent painting its steps: panel 1
    // repaints at most every 50 ms, and the last step still shows before
    // it is cleared.
    constexpr qint64 kRepaintMs = 50;
    // The text has not been replaced yet, so this paints the last skipped step. With steps at 0
    // and 20 ms and the end at 30 ms, the first is painted at once, the second only stored, and it
    // is painted here before the panel is cleared.
    if (text.isEmpty() && m_progressUnpainted)
        m_status->repaintPanel(1);
    m_status->setPanelText(1, text);
    if (text.isEmpty() || !m_progressPainted.isValid() || m_progressPainted.elapsed() >= kRepaintMs) {
        m_status->repaintPanel(1);
        m_progressUnpainted = false;
        // An invalid timer makes the first step of the next run paint at once, however soon it
        // comes.
        if (text.isEmpty())
            m_progressPainted.invalidate();
        else
            m_progressPainted.start();
    } else {
        m_progressUnpainted = true;
    }
}

void frmMain::setPainting(bool on)
{
    rtfMain->setSurfaceVisible(on);
}

bool frmMain::showActiveProgress() const
{
    return m_menus->items().mnuSelTxtBracerCheckFlag->isChecked();
}

void frmMain::setLocked(bool on)
{
    rtfMain->setLocked(on);
}

bool frmMain::compileAddNotes() const
{
    return m_menus->items().mnuCompileAddNotes->isChecked();
}

bool frmMain::compileLineFeeds() const
{
    return m_menus->items().mnuCompileLineFeeds->isChecked();
}

// ---- help ---------------------------------------------------------------

frmPopUp& frmMain::popUp()
{
    // Made at first use, and again if the earlier window has been deleted. Registering it lets
    // closeToolWindows find it with the others.
    if (!m_popUp) {
        m_popUp = new frmPopUp(this);
        registerToolWindow(QStringLiteral("frmPopUp"), m_popUp);
    }
    return *m_popUp;
}

void frmMain::mnuHelp_Click()
{
    const QString path = sHelpDirPath + QStringLiteral("/Zarn_Edit_HELP.txt");
    QString text;
    QByteArray bytes;
    QString error;
    // A missing or unreadable help file is explained in the viewer itself, in place of the notes.
    if (QFileInfo(path).isFile() && filestore::readFile(path, &bytes, &error))
        text = decodeTextFile(bytes);
    else
        text = QStringLiteral("This should have opened up a file in your 'help' directory"
                              " called 'Zarn_Edit_HELP.txt'. This contains notes and help, so"
                              " you might track down that file and put it into the help dir.");
    popUp().showText(QStringLiteral("Zarn Edit -- About"), text, QStringLiteral("Courier New"), 9);
}

// ---- layout and panels --------------------------------------------------

void frmMain::resizeEvent(QResizeEvent* e)
{
    QMainWindow::resizeEvent(e);
    layoutClient();
}

void frmMain::layoutClient()
{
    // Heights are designed in twips. The tool bar takes 420 from the top, the text starts at 430
    // and the status bar takes the last 255, so the text loses 685 (430 + 255). In a client area
    // 4590 high it gets 3905; a change bar of 30 pixels, at 15 twips each, moves its top to 880
    // and leaves 3455.
    const double tx = RichSurface::twipsPerPixelX();
    const double ty = RichSurface::twipsPerPixelY();
    const double w = m_client->width() * tx;
    const double h = m_client->height() * ty;
    m_toolBar->setGeometry(0, 0, m_client->width(), qRound(420 / ty));
    // The bar pushes the text down while it shows.
    int barTwips = 0;
    if (m_changeBar->kind() != FileChangeBar::Kind::None) {
        const int top = qRound(430 / ty);
        const int height = m_changeBar->heightForWidth(m_client->width());
        // heightForWidth gives -1 for a widget whose height does not depend on its width; the size
        // hint serves then.
        const int barHeight = height > 0 ? height : m_changeBar->sizeHint().height();
        m_changeBar->setGeometry(0, top, m_client->width(), barHeight);
        m_changeBar->raise();
        barTwips = qRound(barHeight * ty);
    }
    m_status->setGeometry(0, m_client->height() - qRound(255 / ty), m_client->width(), qRound(255 / ty));
    // Too small a window leaves the surface where it was.
    if (h - 685 - barTwips > 0 && w > 0)
        rtfMain->moveTwips(0, 430 + barTwips, w, h - 685 - barTwips);
    // Measured from the surface and not from w, because a window that is too small leaves the
    // surface at its old width. A surface 7395 wide gets a margin of 6895.
    if (rtfMain->widthTwips() - 500 > 0)
        rtfMain->setRightMargin(rtfMain->widthTwips() - 500);
}

void frmMain::updateTogglePanels()
{
    const bool ac = m_menus->items().mnuAutoCompleteBracers->isChecked();
    m_status->setPanelText(2, ac ? QStringLiteral("{}") : QStringLiteral("{ "));
    m_status->setPanelEnabled(2, ac);
    m_status->setPanelText(3, QStringLiteral("WR"));
    m_status->setPanelEnabled(3, m_menus->items().mnuWordWrap->isChecked());
}

void frmMain::updateLockPanels()
{
    // When the state cannot be read, known is false and both panels show as off.
    const LockKeyState s = readLockKeys();
    m_status->setPanelEnabled(4, s.known && s.capsLock);
    m_status->setPanelEnabled(5, s.known && s.numLock);
}

void frmMain::changeEvent(QEvent* e)
{
    QMainWindow::changeEvent(e);
    // The event comes on gaining and on losing activation; only the gain matters here. The lock
    // keys may have been pressed in another program meanwhile.
    if (e->type() == QEvent::ActivationChange && isActiveWindow()) {
        updateLockPanels();
        // Watchers miss some changes: look again whenever the user comes back.
        m_file->fileWatch().check();
    }
}

bool frmMain::eventFilter(QObject* watched, QEvent* event)
{
    // The indicators are asked of the display server only when they may
    // have changed: a round trip per key is felt over a remote display.
    if (watched == rtfMain) {
        if (event->type() == QEvent::FocusIn)
            updateLockPanels();
        if (event->type() == QEvent::KeyRelease) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_CapsLock || key == Qt::Key_NumLock)
                updateLockPanels();
        }
    }
    // The filter only watches: the keys and focus changes still reach the text.
    return QMainWindow::eventFilter(watched, event);
}

// ---- geometry -----------------------------------------------------------

QRectF frmMain::frameTwips() const
{
    // Gives the outer frame in twips, the form in which applySavedGeometry reads it back. Under
    // Wayland the position comes from the settings file and only the size from the window, so
    // saving does not replace a good position with a meaningless one.
    const double tx = RichSurface::twipsPerPixelX();
    const double ty = RichSurface::twipsPerPixelY();
    const QRect f = frameGeometry();
    QRectF r(f.x() * tx, f.y() * ty, f.width() * tx, f.height() * ty);
    // Some compositors never tell a window where it is.
    if (m_fileGeometry && QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        r.moveTopLeft(m_fileGeometry->topLeft());
    return r;
}

void frmMain::applySavedGeometry()
{
    if (!m_fileGeometry)
        return;
    const double tx = RichSurface::twipsPerPixelX();
    const double ty = RichSurface::twipsPerPixelY();
    const QRectF& g = *m_fileGeometry;
    // What the frame adds around the window. Before the first show this may not be known yet,
    // which is why showEvent calls this again.
    const QSize frameExtra = frameGeometry().size() - size();
    QRect px(qRound(g.x() / tx), qRound(g.y() / ty), qRound(g.width() / tx), qRound(g.height() / ty));
    // Keeps a tiny or broken saved size from giving a window too small to take hold of.
    px.setSize(px.size().expandedTo(QSize(120, 80)));
    bool visible = false;
    // At least 60 pixels of the width must lie on some screen. A window 450 wide saved at x =
    // -400, with no screen left of 0, shows only 50, so it moves to the primary screen's top left
    // corner. This also covers a monitor that is no longer connected.
    for (const QScreen* s : QGuiApplication::screens())
        visible = visible || s->availableGeometry().intersected(px).width() >= 60;
    if (!visible && QGuiApplication::primaryScreen())
        px.moveTopLeft(QGuiApplication::primaryScreen()->availableGeometry().topLeft());
    move(px.topLeft());
    // move() places the frame but resize() sets the size inside it, so the frame's share comes
    // off: a saved 800 by 600 with 2 by 30 of frame gives 798 by 570.
    resize(px.size() - frameExtra);
}

// The frame's size is known only once the window is on screen: the saved
// size is the frame's, so apply it again then.
void frmMain::showEvent(QShowEvent* e)
{
    QMainWindow::showEvent(e);
    if (m_shownOnce)
        return;
    // Later shows, as after hiding the window, must not undo how the user has since moved or sized
    // it, nor offer recovery twice.
    m_shownOnce = true;
    applySavedGeometry();
    QTimer::singleShot(0, this, [this] { applySavedGeometry(); });
    // Queued after the geometry call, so the recovery questions come up over a window that is
    // already in place.
    if (m_offerPending)
        QTimer::singleShot(0, this, [this] { offerRecovery(); });
}

// ---- close --------------------------------------------------------------

bool frmMain::QueryUnload()
{
    // The question comes first, so a close the user calls off leaves the settings file and the
    // tool windows untouched.
    if (!askUnsavedWork())
        return false;
    SaveSettings();
    closeToolWindows();
    return true;
}

void frmMain::closeEvent(QCloseEvent* e)
{
    // Once a close was agreed to, a further close event passes without asking or saving again. The
    // flag also shuts the watch's ask gate, so no change bar appears in a window that is going
    // away.
    if (m_closing || QueryUnload()) {
        m_closing = true;
        // A clean close: what was not saved was given up.
        m_file->discardRecovery();
        e->accept();
    } else {
        e->ignore();
    }
}

void frmMain::SaveSettings()
{
    // The main settings and the extra options are two files written one after the other. A failure
    // of either is reported but stops neither the other file nor the close.
    const QByteArray bytes = m_settings->SaveSettings(m_settingsTarget->snapshot(frameTwips()));
    QString error;
    if (!filestore::writeFileAtomically(settingsPath(), bytes, &error))
        MsgBox(failureMessage(QStringLiteral("Unable to save the settings file"), settingsPath(), error),
            MsgStyle::Ok, QStringLiteral("eep!"));
    m_extra.setToggle(QStringLiteral("LineNumbers"), m_menus->items().mnuLineNumbers->isChecked());
    m_extra.setToggle(QStringLiteral("TypeOverClosers"), m_menus->items().mnuTypeOverClosers->isChecked());
    // Written once it was turned off, so a file of defaults stays as it was.
    if (const bool complete = m_menus->action(QStringLiteral("mnuCompleteFromHelp"))->isChecked();
        !complete || m_extra.value(u"CompleteFromHelp"))
        m_extra.setToggle(QStringLiteral("CompleteFromHelp"), complete);
    m_live->writeOptions(m_extra);
    if (!m_extra.write(extraSettingsPath(), &error))
        MsgBox(failureMessage(QStringLiteral("Unable to save the settings file"), extraSettingsPath(), error),
            MsgStyle::Ok, QStringLiteral("eep!"));
}

} // namespace zarn
