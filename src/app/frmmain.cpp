#include "frmmain.h"

#include "app/frmpopup.h"
#include "app/lockkeys.h"
#include "app/menucommands.h"
#include "app/settingsbridge.h"
#include "bracers/bracercommands.h"
#include "bracers/partnerhighlight.h"
#include "colorizer/colorizecommands.h"
#include "compiler/compilecommand.h"
#include "document/filestore.h"
#include "document/plaintextcodec.h"
#include "document/scriptdocument.h"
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

// Menu captions show "&" literally.
QString escapeAmpersands(QString s)
{
    return s.replace(QLatin1Char('&'), QLatin1String("&&"));
}

} // namespace

frmMain::frmMain(const StartupOptions& options, QWidget* parent)
    : QMainWindow(parent)
    , m_document(std::make_unique<ScriptDocument>())
    , m_settings(std::make_unique<modLoad>())
{
    setObjectName(QStringLiteral("frmMain"));
    m_settingsTarget = std::make_unique<Settings>(*this);
    buildLayout();
    installCommands();
    m_watch = new FileWatch(options.fileWatch, this);
    m_watch->setAskGate([this] { return canAskNow(); });
    connect(m_watch, &FileWatch::changedOnDisk, this, &frmMain::askReload);
    connect(m_watch, &FileWatch::removedFromDisk, this, &frmMain::tellRemoved);
    connect(m_document.get(), &ScriptDocument::UserEdited, m_watch, &FileWatch::noteTyping);
    Form_Load(options);
}

frmMain::~frmMain()
{
    delete rtfMain;
}

// ---- construction -------------------------------------------------------

void frmMain::buildLayout()
{
    m_client = new QWidget(this);
    setCentralWidget(m_client);
    m_toolBar = new QToolBar(QStringLiteral("Toolbar"), m_client);
    m_toolBar->setObjectName(QStringLiteral("tlbMain"));
    m_toolBar->setIconSize(QSize(16, 16));
    rtfMain = new RichSurface(*m_document, m_client);
    rtfMain->setObjectName(QStringLiteral("rtfMain"));
    m_partner = std::make_unique<bracers::PartnerHighlight>(*rtfMain);
    m_partner->setEnabled(true);
    // Panel 6, the caret's line and column, is ours: the first five keep
    // their places.
    m_status = new StatusBar(6, m_client);
    m_status->setObjectName(QStringLiteral("staStatusBar"));
    m_status->setPanelToolTip(2, QStringLiteral("Auto-Complete Bracers"));
    m_status->setPanelToolTip(3, QStringLiteral("Word Wrap"));
    m_status->setPanelText(4, QStringLiteral("CAPS"));
    m_status->setPanelText(5, QStringLiteral("NUM"));
    m_status->setPanelToolTip(6, QStringLiteral("Line and column"));
    m_status->panel(6)->setMinimumWidth(
        m_status->panel(6)->fontMetrics().horizontalAdvance(QStringLiteral("Ln 9999999, Col 99999")) + 12);
    // The client area is designed 7395 by 4590 twips.
    resize(qRound(7395 / RichSurface::twipsPerPixelX()), qRound(4590 / RichSurface::twipsPerPixelY()));
    m_menus = new MenuCommands(*this, *m_toolBar);

    connect(m_document.get(), &ScriptDocument::Change, this, &frmMain::onTextChange);
    // The Change before it found the document unchanged the first time; after
    // that, the Change has told the recovery copies already.
    connect(m_document.get(), &ScriptDocument::UserEdited, this, [this] {
        if (!std::exchange(sDocumentChanged, true))
            noteUnsaved();
    });
    connect(m_status, &StatusBar::PanelClick, this, [this](int index) {
        if (index == 2)
            m_menus->items().mnuAutoCompleteBracers->trigger();
        else if (index == 3)
            m_menus->items().mnuWordWrap->trigger();
    });
    connect(rtfMain, &RichSurface::KeyDown, this,
        [this](KeyDownArgs& k) { handleKeyDown(static_cast<TypingHost&>(*this), k); });
    connect(rtfMain, &QPlainTextEdit::cursorPositionChanged, this, &frmMain::updateCaretPanel);
    connect(rtfMain, &RichSurface::KeyPress, this,
        [this](KeyPressArgs& k) { handleKeyPress(static_cast<TypingHost&>(*this), k); });
    // The right button opens the popup menu at the mouse; the Menu key and
    // Shift+F10 open it at the caret, for the keyboard.
    connect(rtfMain, &RichSurface::MouseDown, this,
        [this](Qt::MouseButton button, Qt::KeyboardModifiers, QPoint pos) {
            if (button == Qt::RightButton)
                showPopUpMenu(rtfMain->viewport()->mapToGlobal(pos));
        });
    connect(rtfMain, &RichSurface::KeyDown, this, [this](KeyDownArgs& k) {
        if (k.drop)
            return;
        const bool menuKey = k.key == Qt::Key_Menu && k.modifiers == Qt::NoModifier;
        const bool shiftF10 = k.key == Qt::Key_F10 && k.modifiers == Qt::ShiftModifier;
        if (menuKey || shiftF10) {
            k.drop = true;
            showPopUpMenu(rtfMain->viewport()->mapToGlobal(rtfMain->cursorRect().bottomLeft()));
        }
    });
    rtfMain->installEventFilter(this);
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager& manager) {
        if (manager.allowsInteraction() && !askUnsavedWork())
            manager.cancel();
    });
}

void frmMain::registerToolWindow(const QString& name, QWidget* w)
{
    m_toolWindows[name] = w;
}

void frmMain::installCommands()
{
    CommandRegistry& r = *m_menus;
    r.registerCommand(QStringLiteral("mnuNew"), [this] { mnuNew_Click(); });
    r.registerCommand(QStringLiteral("mnuOpen"), [this] { mnuOpen_Click(); });
    r.registerCommand(QStringLiteral("mnuSaveIt"), [this] { mnuSaveIt_Click(); });
    r.registerCommand(QStringLiteral("mnuSaveAs"), [this] { mnuSaveAs_Click(); });
    r.registerCommand(QStringLiteral("mnuExit"), [this] { close(); });
    for (int i = 0; i < RecentFiles::kCount; ++i)
        r.registerCommand(QStringLiteral("mnuRecentFiles%1").arg(i), [this, i] { mnuRecentFiles_Click(i); });
    r.registerCommand(QStringLiteral("mnuWordWrap"), [this] {
        rtfMain->setLineWrapMode(
            m_menus->items().mnuWordWrap->isChecked() ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
        updateTogglePanels();
    });
    r.registerCommand(QStringLiteral("mnuAutoCompleteBracers"), [this] { updateTogglePanels(); });
    r.registerCommand(QStringLiteral("mnuLineNumbers"),
        [this] { rtfMain->setLineNumbers(m_menus->items().mnuLineNumbers->isChecked()); });
    r.registerCommand(QStringLiteral("mnuHelp"), [this] { mnuHelp_Click(); });
    installEditCommands();
    installTabCommands(r, static_cast<TabsHost&>(*this));
    installFindCommands(r, static_cast<SearchHost&>(*this));
    installReplaceCommands(r, static_cast<SearchHost&>(*this));
    installPickerCommand(r, static_cast<PickerHost&>(*this));
    installToolWindowCommands(r, static_cast<ToolsHost&>(*this));
    installFinderCommand(r, static_cast<FinderHost&>(*this));
    installColorizerCommands(r, static_cast<ColorizerHost&>(*this));
    installBracerCommands(r, static_cast<BracerHost&>(*this));
    installCompilerCommands(r, static_cast<const CompilerHost&>(*this));
    m_menus->build();
    updateRecentMenu();
}

// ---- start-up -----------------------------------------------------------

void frmMain::Form_Load(const StartupOptions& options)
{
    setCaption(QStringLiteral("Zarn Edit - v1.1.5"));
    sActiveFileName.clear();
    sDocumentChanged = false;
    sInNotation = false;
    nTabWidth = 3;
    sMainPath = QDir::cleanPath(options.programDir);
    m_settingsFile = options.settingsFile;
    checkHelpFile();
    loadSettingsFile();
    m_settings->StoreColors(nColorArray);
    showSchemeColors();
    rtfMain->setSelColor(nColorArray[0]);
    QFont gutterFont(sFontName);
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
    vUndoRing.clear();
    bRecordUndo = true;
    m_loaded = true;
}

void frmMain::checkHelpFile()
{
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
    return m_settingsFile.isEmpty() ? sMainPath + QStringLiteral("/Zarn_Edit.ini") : m_settingsFile;
}

void frmMain::loadSettingsFile()
{
    modLoad::applyDefaults(*m_settingsTarget);
    QByteArray bytes;
    QString error;
    if (filestore::readFile(settingsPath(), &bytes, &error))
        m_settings->LoadSettings(bytes, *m_settingsTarget);
    applySavedGeometry();
    // A file that cannot be read leaves these options at their defaults.
    m_extra.read(extraSettingsPath());
    if (m_extra.toggle(u"LineNumbers", false))
        m_menus->items().mnuLineNumbers->trigger();
}

void frmMain::loadCommandLine(const QStringList& arguments)
{
    if (arguments.isEmpty() || arguments.first().isEmpty())
        return;
    QString path = arguments.first();
    if (path.size() >= 2 && path.startsWith(QLatin1Char('"')) && path.endsWith(QLatin1Char('"')))
        path = path.mid(1, path.size() - 2);
    if (path.isEmpty())
        return;
    path = QFileInfo(path).absoluteFilePath();
    loadDocument(path);
}

// ---- document -----------------------------------------------------------

bool frmMain::isRichTextName(const QString& name)
{
    return name.endsWith(QLatin1String(".rtf"));
}

// Loads `path` as the document; on failure says why and leaves the document
// as it was.
bool frmMain::loadDocument(const QString& path)
{
    // A plain-text document takes the editor font and the regular colour,
    // by its name whatever its content.
    std::optional<PlainLook> look;
    if (!isRichTextName(QFileInfo(path).fileName()))
        look = PlainLook { sFontName, double(nFontSize), nColorArray[0] };
    const FileResult r = m_document->loadFile(path, look);
    if (!r.ok) {
        MsgBox(failureMessage(QStringLiteral("Unable to open the file"), path, r.error), MsgStyle::Ok,
            QStringLiteral("eep!"));
        return false;
    }
    setCaption(QStringLiteral("Zarn Edit - ") + path);
    sActiveFileName = path;
    sDocumentChanged = false;
    discardRecovery();
    m_watch->watch(path, FileIdentity::of(path));
    return true;
}

bool frmMain::saveDocument(const QString& path, const QString& title)
{
    if (!mayOverwrite(path))
        return false;
    const SaveType type = isRichTextName(title) ? SaveType::Rich : SaveType::Plain;
    const FileResult r = m_document->saveFile(path, type);
    if (!r.ok) {
        MsgBox(failureMessage(QStringLiteral("Unable to save the file"), path, r.error), MsgStyle::Ok,
            QStringLiteral("eep!"));
        return false;
    }
    // The work is safe: no copy is needed.
    discardRecovery();
    if (m_watch->path() == path)
        m_watch->recordOwnSave(FileIdentity::of(path));
    else
        m_watch->watch(path, FileIdentity::of(path));
    return true;
}

// ---- files changed by other programs --------------------------------------

// Not inside a dialog, a menu, a running command or the bracer check.
bool frmMain::canAskNow() const
{
    return isVisible() && !m_closing && !QApplication::activeModalWidget()
        && !QApplication::activePopupWidget() && !m_menus->commandRunning() && !rtfMain->locked();
}

void frmMain::askReload(const QString& path)
{
    QString prompt = QStringLiteral("The file") + kCrLf + path + kCrLf
        + QStringLiteral("has been changed by another program. Reload it?");
    MsgStyle style = MsgStyle::YesNo;
    if (sDocumentChanged) {
        prompt += kCrLf + kCrLf + QStringLiteral("Your unsaved changes would be lost.");
        style = MsgStyle::YesNoDefaultNo;
    }
    if (MsgBox(prompt, style) != MsgAnswer::Yes) {
        // What is on screen is no longer what is on disk.
        markChanged();
        return;
    }
    // Reloaded as Open loads, so one undo takes it back: the text as it is
    // must be in the history for that, which right after the start it is not.
    const QString raw = m_document->rawText();
    if (vUndoRing.entry(1, raw) != raw)
        vUndoRing.record({});
    const int caret = rtfMain->selStart();
    if (loadDocument(path))
        rtfMain->setSelStart(std::min(caret, m_document->length()));
}

// ---- copies of unsaved work ---------------------------------------------------

void frmMain::startRecovery(const StartupOptions& options)
{
    if (!options.recovery)
        return;
    const QString folder
        = options.recoveryFolder.isEmpty() ? RecoveryStore::defaultFolder() : options.recoveryFolder;
    m_recovery = std::make_unique<RecoveryKeeper>(
        [this](DocumentSnapshot spare) -> std::optional<RecoveryJob> {
            if (!sDocumentChanged)
                return std::nullopt;
            return RecoveryJob { m_document->recoverySnapshot(std::move(spare)), sActiveFileName };
        },
        folder);
    m_recovery->setIntervals(options.recoveryPause, options.recoveryLongest);
    // Once a run; editing goes on without copies.
    connect(m_recovery.get(), &RecoveryKeeper::failed, this, [](const QString& where, const QString& reason) {
        MsgBox(failureMessage(QStringLiteral("Unable to keep a copy of the unsaved work in"), where, reason),
            MsgStyle::Ok, QStringLiteral("eep!"));
    });
    m_offerPending = true;
}

void frmMain::noteUnsaved()
{
    if (m_recovery && sDocumentChanged)
        m_recovery->documentEdited(m_document->length());
}

void frmMain::discardRecovery()
{
    if (m_recovery)
        m_recovery->discard();
}

QString frmMain::documentName(const RecoveryOffer& offer)
{
    return offer.fileName.isEmpty() ? QStringLiteral("an unnamed document") : offer.fileName;
}

// Once the window is up: each copy no running editor holds, newest first.
void frmMain::offerRecovery()
{
    m_offerPending = false;
    RecoveryStore& store = m_recovery->store();
    bool recovered = false;
    for (const RecoveryOffer& offer : store.offerable()) {
        const QString name = documentName(offer);
        // One document at a time: the rest wait for a later start.
        if (recovered) {
            store.release(offer);
            continue;
        }
        if (offer.damaged()) {
            reportUnreadable(offer, name);
            continue;
        }
        const MsgAnswer a
            = MsgBox(QStringLiteral("Zarn Edit was not closed properly. Recover the unsaved work in") + kCrLf
                    + name + kCrLf + QStringLiteral("saved at ")
                    + offer.savedAt.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                    + QLatin1Char('?') + (offer.lockFailed ? kCrLf + kCrLf + offer.lockNote() : QString()),
                MsgStyle::YesNoCancel);
        if (a == MsgAnswer::Yes)
            recovered = recoverFrom(offer);
        else if (a == MsgAnswer::No)
            store.remove(offer);
        else
            store.release(offer);
    }
    if (!recovered)
        loadCommandLine(m_deferredArguments);
    m_deferredArguments.clear();
}

bool frmMain::recoverFrom(const RecoveryOffer& offer)
{
    RecoveryStore& store = m_recovery->store();
    const std::optional<RecoveryCopy> copy = store.open(offer);
    if (!copy) {
        reportUnreadable(offer, documentName(offer));
        return false;
    }
    m_document->restoreRecovered(copy->document, copy->plainFormat, copy->defaults);
    sActiveFileName = copy->fileName;
    setCaption(sActiveFileName.isEmpty() ? QStringLiteral("Zarn Edit")
                                         : QStringLiteral("Zarn Edit - ") + sActiveFileName);
    // Changes by others from now on are still seen.
    if (sActiveFileName.isEmpty())
        m_watch->stop();
    else
        m_watch->watch(sActiveFileName, FileIdentity::of(sActiveFileName));
    select(copy->caret, 0);
    sDocumentChanged = true;
    // The copy is this run's now, kept until a fresh one is written.
    store.adopt(offer);
    return true;
}

void frmMain::reportUnreadable(const RecoveryOffer& offer, const QString& name)
{
    const QString kept = m_recovery->store().setAside(offer);
    MsgBox(QStringLiteral("The unsaved work in") + kCrLf + name + kCrLf
            + QStringLiteral("could not be read. It is kept in") + kCrLf + kept + QLatin1Char('.'),
        MsgStyle::Ok, QStringLiteral("eep!"));
}

void frmMain::tellRemoved(const QString& path)
{
    MsgBox(QStringLiteral("The file") + kCrLf + path + kCrLf + QStringLiteral("no longer exists on disk."));
    // Save writes it again.
    markChanged();
}

bool frmMain::mayOverwrite(const QString& path)
{
    if (!m_watch->differsFromRecorded(path))
        return true;
    return MsgBox(QStringLiteral("The file") + kCrLf + path + kCrLf
                   + QStringLiteral("has been changed by another program since it was opened. Overwrite it?"),
               MsgStyle::YesNoDefaultNo)
        == MsgAnswer::Yes;
}

bool frmMain::askUnsavedWork()
{
    if (!sDocumentChanged)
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
    m_document->newDocument();
    discardRecovery();
    m_watch->stop();
    setCaption(QStringLiteral("Zarn Edit"));
    sDocumentChanged = false;
    sActiveFileName.clear();
}

void frmMain::mnuOpen_Click()
{
    if (!askUnsavedWork())
        return;
    m_dialog.CancelError = true;
    m_dialog.Filter = QStringLiteral("Rich Text (*.rtf)|*.rtf|Plain Text (*.txt)|*.txt|All Files|*.*");
    m_dialog.FilterIndex = 3;
    if (!m_dialog.ShowOpen())
        return;
    loadDocument(m_dialog.FileName);
}

void frmMain::mnuSaveIt_Click()
{
    if (sActiveFileName.isEmpty()) {
        mnuSaveAs_Click();
        return;
    }
    if (!saveDocument(sActiveFileName, QFileInfo(sActiveFileName).fileName()))
        return;
    sDocumentChanged = false;
    fncRecentFiles(sActiveFileName);
}

bool frmMain::mnuSaveAs_Click()
{
    m_dialog.CancelError = false;
    if (!m_dialog.ShowSave() || m_dialog.FileTitle.isEmpty())
        return false;
    const QString path = m_dialog.FileName;
    if (!saveDocument(path, m_dialog.FileTitle))
        return false;
    setCaption(QStringLiteral("Zarn Edit - ") + path);
    sDocumentChanged = false;
    sActiveFileName = path;
    fncRecentFiles(path);
    return true;
}

void frmMain::mnuRecentFiles_Click(int index)
{
    if (index < 0 || index >= RecentFiles::kCount)
        return;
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

void frmMain::updateCaretPanel()
{
    // Lines are paragraphs and columns count characters from 1, a tab one,
    // as the bracer check reports them; read from the caret's block.
    const QTextCursor c = rtfMain->textCursor();
    m_status->setPanelText(6,
        QStringLiteral("Ln %1, Col %2")
            .arg(c.blockNumber() + 1)
            .arg(c.position() - c.block().position() + 1));
}

void frmMain::showPopUpMenu(const QPoint& globalPos)
{
    if (QMenu* menu = m_menus->popUp())
        menu->popup(globalPos);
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

void frmMain::InsertString(const QString& s, int c)
{
    zarn::InsertString(static_cast<TypingHost&>(*this), s, c);
}

void frmMain::undo()
{
    bRecordUndo = false;
    const QString raw = m_document->rawText();
    for (int k = 2; k <= UndoRing::kEntries; ++k) {
        const QString entry = vUndoRing.entry(k, raw);
        if (entry.isEmpty())
            continue;
        // Only the difference goes back, as one edit: the text around it
        // keeps its colours and fonts.
        const TextEdit e = minimalEdit(raw, entry);
        if (!e.removed.isEmpty() || e.added > 0) {
            restoreText(e.position, int(e.removed.size()), entry.mid(e.position, e.added));
            m_redo.push({ e.position, e.added, e.removed });
        }
        vUndoRing.shiftUp();
        return;
    }
}

void frmMain::redo()
{
    const std::optional<RedoStack::Step> step = m_redo.pop();
    if (!step)
        return;
    // The history moves on as for a recorded change; recording stays off.
    bRecordUndo = true;
    restoreText(step->position, step->length, step->text);
    bRecordUndo = false;
}

void frmMain::restoreText(int position, int length, QString text)
{
    const int from = m_document->toOffset(position);
    const int to = m_document->toOffset(position + length);
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    // What comes back is regular text.
    QTextCharFormat font;
    font.setFontFamilies(QStringList { sFontName });
    if (nFontSize > 0)
        font.setFontPointSize(nFontSize);
    m_document->setNextEditColor(nColorArray[0]);
    // The text changes: closing now must ask, and a copy of it is due.
    sDocumentChanged = true;
    m_restoring = true;
    m_document->replace(from, to - from, text, &font);
    m_restoring = false;
}

void frmMain::onTextChange()
{
    if (!m_loaded)
        return;
    // Redo applies to the text as the undos left it, and to nothing else.
    if (!m_restoring)
        m_redo.clear();
    noteUnsaved();
    if (bRecordUndo)
        vUndoRing.record(m_document->lastEdits());
    else
        vUndoRing.track(m_document->lastEdits());
}

// ---- colours ------------------------------------------------------------

ColorValue frmMain::colorSlot(int k) const
{
    return k >= 0 && k < int(nColorArray.size()) ? nColorArray[size_t(k)] : ColorValue(0);
}

void frmMain::SetColorArray(int n, ColorValue value)
{
    if (n < 0 || n >= int(nColorArray.size()))
        return;
    nColorArray[size_t(n)] = value;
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

void frmMain::showProgress(const QString& text)
{
    // A run of a few milliseconds is not spent painting its steps: panel 1
    // repaints at most every 50 ms, and the last step still shows before
    // it is cleared.
    constexpr qint64 kRepaintMs = 50;
    if (text.isEmpty() && m_progressUnpainted)
        m_status->repaintPanel(1);
    m_status->setPanelText(1, text);
    if (text.isEmpty() || !m_progressPainted.isValid() || m_progressPainted.elapsed() >= kRepaintMs) {
        m_status->repaintPanel(1);
        m_progressUnpainted = false;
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
    const double tx = RichSurface::twipsPerPixelX();
    const double ty = RichSurface::twipsPerPixelY();
    const double w = m_client->width() * tx;
    const double h = m_client->height() * ty;
    m_toolBar->setGeometry(0, 0, m_client->width(), qRound(420 / ty));
    m_status->setGeometry(0, m_client->height() - qRound(255 / ty), m_client->width(), qRound(255 / ty));
    // Too small a window leaves the surface where it was.
    if (h - 685 > 0 && w > 0)
        rtfMain->moveTwips(0, 430, w, h - 685);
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
    const LockKeyState s = readLockKeys();
    m_status->setPanelEnabled(4, s.known && s.capsLock);
    m_status->setPanelEnabled(5, s.known && s.numLock);
}

void frmMain::changeEvent(QEvent* e)
{
    QMainWindow::changeEvent(e);
    if (e->type() == QEvent::ActivationChange && isActiveWindow()) {
        updateLockPanels();
        // Watchers miss some changes: look again whenever the user comes back.
        m_watch->check();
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
    return QMainWindow::eventFilter(watched, event);
}

// ---- geometry -----------------------------------------------------------

QRectF frmMain::frameTwips() const
{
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
    const QSize frameExtra = frameGeometry().size() - size();
    QRect px(qRound(g.x() / tx), qRound(g.y() / ty), qRound(g.width() / tx), qRound(g.height() / ty));
    px.setSize(px.size().expandedTo(QSize(120, 80)));
    bool visible = false;
    for (const QScreen* s : QGuiApplication::screens())
        visible = visible || s->availableGeometry().intersected(px).width() >= 60;
    if (!visible && QGuiApplication::primaryScreen())
        px.moveTopLeft(QGuiApplication::primaryScreen()->availableGeometry().topLeft());
    move(px.topLeft());
    resize(px.size() - frameExtra);
}

// The frame's size is known only once the window is on screen: the saved
// size is the frame's, so apply it again then.
void frmMain::showEvent(QShowEvent* e)
{
    QMainWindow::showEvent(e);
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    applySavedGeometry();
    QTimer::singleShot(0, this, [this] { applySavedGeometry(); });
    if (m_offerPending)
        QTimer::singleShot(0, this, [this] { offerRecovery(); });
}

// ---- close --------------------------------------------------------------

bool frmMain::QueryUnload()
{
    if (!askUnsavedWork())
        return false;
    SaveSettings();
    static const char* const order[]
        = { "frmColorPicker", "frmToolsAnsiProcs", "frmToolsCmdProcPicker", "frmToolsAscChar", "dlgSetTabs",
              "dlgFind", "dlgReplace", "frmPopUp", "dlgCmdChar", "frmCmdSyntaxChecker" };
    for (const char* name : order)
        if (QWidget* w = m_toolWindows.value(QString::fromLatin1(name)))
            w->close();
    return true;
}

void frmMain::closeEvent(QCloseEvent* e)
{
    if (m_closing || QueryUnload()) {
        m_closing = true;
        // A clean close: what was not saved was given up.
        discardRecovery();
        e->accept();
    } else {
        e->ignore();
    }
}

void frmMain::SaveSettings()
{
    const QByteArray bytes = m_settings->SaveSettings(m_settingsTarget->snapshot(frameTwips()));
    QString error;
    if (!filestore::writeFileAtomically(settingsPath(), bytes, &error))
        MsgBox(failureMessage(QStringLiteral("Unable to save the settings file"), settingsPath(), error),
            MsgStyle::Ok, QStringLiteral("eep!"));
    m_extra.setToggle(QStringLiteral("LineNumbers"), m_menus->items().mnuLineNumbers->isChecked());
    if (!m_extra.write(extraSettingsPath(), &error))
        MsgBox(failureMessage(QStringLiteral("Unable to save the settings file"), extraSettingsPath(), error),
            MsgStyle::Ok, QStringLiteral("eep!"));
}

} // namespace zarn
