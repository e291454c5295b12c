/*
 * Runs the modeless Find dialog and the menu commands that open it and repeat its search. A search
 * takes its text and options from the controls, gets a result from the document or from the search
 * rules, and passes it to showResult, which updates m_state and selects the match through the
 * host. m_state keeps the origin, where the selection started when the dialog was built, and the
 * position used to work out the next start. The three commands share one guarded pointer, which
 * tells them whether a dialog is open.
 */
#include "search/dlgfind.h"

#include "document/scriptdocument.h"
#include "platform/commandregistry.h"
#include "platform/prompter.h"
#include "platform/richsurface.h"
#include "platform/toolwindow.h"
#include "search/searchhost.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <memory>

namespace zarn {

// The number findOptions() returns goes straight into ScriptDocument::find, so a change to either
// bit must stop the build.
static_assert(ScriptDocument::WholeWord == 2 && ScriptDocument::MatchCase == 4,
    "search::findOptions builds the document's option bits");

namespace {

const QString kEmptyHint = QStringLiteral("Hey, maybe enter a string here first!");

// At 15 twips to the pixel, for example, 3555 twips come to 237 pixels.
int twipsToPixelsX(double twips)
{
    return qRound(twips / RichSurface::twipsPerPixelX());
}

int twipsToPixelsY(double twips)
{
    return qRound(twips / RichSurface::twipsPerPixelY());
}

// The text the box starts with: the box holds one line, so a selection
// across lines gives its first.

} // namespace

dlgFind::dlgFind(SearchHost& host, QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_host(host)
{
    setObjectName(QStringLiteral("dlgFind"));
    setWindowTitle(QStringLiteral("Zarn Edit -- Find"));
    setModal(false);
    // Closing deletes the dialog, which also clears the QPointer the commands hold.
    setAttribute(Qt::WA_DeleteOnClose);

    m_txtFind = new QLineEdit(this);
    m_txtFind->setObjectName(QStringLiteral("txtFind"));
    m_btnCancel = new QPushButton(QStringLiteral("Close"), this);
    m_btnCancel->setObjectName(QStringLiteral("btnCancelButton"));
    m_chkWholeWord = new QCheckBox(QStringLiteral("Find Whole Word"), this);
    m_chkWholeWord->setObjectName(QStringLiteral("chkWholeWord"));
    m_chkMatchCase = new QCheckBox(QStringLiteral("Match Case"), this);
    m_chkMatchCase->setObjectName(QStringLiteral("chkMatchCase"));
    m_btnFindNext = new QPushButton(QStringLiteral("Find"), this);
    m_btnFindNext->setObjectName(QStringLiteral("btnFindNext"));
    m_btnOrigin = new QPushButton(QStringLiteral("Origin"), this);
    m_btnOrigin->setObjectName(QStringLiteral("btnOrigin"));

    // The box has no label; screen readers name it by the dialog's purpose.
    m_txtFind->setAccessibleName(QStringLiteral("Find"));

    auto* grid = new QGridLayout(this);
    grid->addWidget(m_txtFind, 0, 0, 1, 3);
    grid->addWidget(m_chkWholeWord, 1, 0);
    grid->addWidget(m_btnFindNext, 1, 1);
    grid->addWidget(m_btnOrigin, 1, 2);
    grid->addWidget(m_chkMatchCase, 2, 0);
    grid->addWidget(m_btnCancel, 2, 2);
    grid->setColumnStretch(0, 1);
    // About 3555 x 1110 twips, grown where the font needs more.
    setFixedSize(QSize(twipsToPixelsX(3555), twipsToPixelsY(1110)).expandedTo(grid->minimumSize()));

    // Each call puts its second widget right behind its first, so the calls have to run in the
    // order of the chain.
    setTabOrder(m_txtFind, m_btnCancel);
    setTabOrder(m_btnCancel, m_chkWholeWord);
    setTabOrder(m_chkWholeWord, m_chkMatchCase);
    setTabOrder(m_chkMatchCase, m_btnFindNext);
    setTabOrder(m_btnFindNext, m_btnOrigin);

    connect(m_btnCancel, &QPushButton::clicked, this, &QWidget::close);
    connect(m_btnFindNext, &QPushButton::clicked, this, &dlgFind::dlgFind_FindNext);
    connect(m_btnOrigin, &QPushButton::clicked, this, &dlgFind::btnOrigin_Click);
    connect(m_txtFind, &QLineEdit::textChanged, this, &dlgFind::txtFind_Change);
    // Close, Escape and the close box all end here; the deletion comes later.
    connect(this, &QDialog::finished, this, &dlgFind::disableFindNext);

    // Both start at the editor's selection, before the box is filled, as filling it runs
    // txtFind_Change.
    m_state.origin = m_state.position = m_host.selStart();
    m_host.setFindNextEnabled(true);
    m_findNextEnabled = true;
    placeBelowMainWindow(*this, parent);

    // Close is the default button while the box is empty. This has to come before setText below,
    // whose change signal hands the default to Find.
    m_btnCancel->setDefault(true);
    if (m_host.selLength() > 0)
        m_txtFind->setText(search::firstLine(m_host.document().text(m_host.selStart(), m_host.selLength())));
    m_txtFind->setFocus();
}

dlgFind::~dlgFind()
{
    // Covers a dialog destroyed without having been finished, such as by its parent.
    disableFindNext();
}

void dlgFind::disableFindNext()
{
    // Once: the main window may be going away by the time the dialog is deleted.
    if (!m_findNextEnabled)
        return;
    m_findNextEnabled = false;
    m_host.setFindNextEnabled(false);
}

void dlgFind::showDialog()
{
    show();
    // Needed when the dialog is already open and lies behind another window.
    raise();
    activateWindow();
}

void dlgFind::txtFind_Change()
{
    m_btnCancel->setDefault(false);
    m_btnFindNext->setDefault(true);
    // A changed text is searched from the editor's present selection, not from behind the last
    // match.
    m_state.position = m_host.selStart();
}

bool dlgFind::hasSearchText()
{
    if (!m_txtFind->text().isEmpty())
        return true;
    m_txtFind->setText(kEmptyHint);
    m_txtFind->setFocus();
    return false;
}

void dlgFind::showResult(int result, int length)
{
    // The state is updated for a failed search too, before the early return below.
    search::afterSearch(m_state, result, length);
    if (result < 0) {
        prompter().beep();
        return;
    }
    m_host.select(result, length);
    m_host.showSelection();
    // A hidden dialog covers nothing, so the selection needs no moving out from under it.
    if (isVisible())
        m_host.keepSelectionClearOf(frameGeometry());
}

void dlgFind::dlgFind_FindNext()
{
    if (!hasSearchText())
        return;
    const QString what = m_txtFind->text();
    // A match is as long as the text searched for, so this length serves for the start, the state
    // and the selection.
    const int length = int(what.size());
    ScriptDocument& doc = m_host.document();
    const int total = doc.length();
    const int start = search::startOf(m_state, length, total);
    const int options = search::findOptions(m_chkWholeWord->isChecked(), m_chkMatchCase->isChecked());
    showResult(doc.find(what, start, total, options), length);
}

void dlgFind::findPrevious()
{
    if (!hasSearchText())
        return;
    const QString what = m_txtFind->text();
    // Searches back from the editor's selection and not from m_state.position, but the result
    // still passes through showResult and so updates the state Find Next uses.
    showResult(search::findPrevious(m_host.document().text(), what, m_host.selStart(),
                   m_chkWholeWord->isChecked(), m_chkMatchCase->isChecked()),
        int(what.size()));
}

void dlgFind::btnOrigin_Click()
{
    // A length of 0 places the caret without selecting. The position goes back as well, so the
    // next search sets out from the origin.
    m_host.select(m_state.origin, 0);
    m_state.position = m_state.origin;
    // The editor's focus alone leaves the keyboard in this window.
    if (QWidget* main = m_host.mainWindow())
        main->activateWindow();
    m_host.focusEditor();
}

namespace {

void mnuFind_Click(SearchHost& host, QPointer<dlgFind>& dlg)
{
    if (host.document().length() == 0) {
        MsgBox(QStringLiteral("Hard to find anything at the moment. Perhaps find a file to load first!"),
            MsgStyle::Ok, QStringLiteral("eep!"));
        return;
    }
    // Null both before the first use and after a closed dialog was deleted. An open dialog is
    // reused with its text and origin, and each new one is registered once.
    if (!dlg) {
        dlg = new dlgFind(host, host.mainWindow());
        host.registerToolWindow(QStringLiteral("dlgFind"), dlg);
    }
    dlg->showDialog();
}

} // namespace

void installFindCommands(CommandRegistry& registry, SearchHost& host)
{
    // The dialog deletes itself when closed; the pointer tells whether one is open.
    auto dlg = std::make_shared<QPointer<dlgFind>>();
    // Each command holds a share of the pointer, which so lives as long as the commands do. The
    // host is held by reference and must outlive them.
    registry.registerCommand(QStringLiteral("mnuFind"), [&host, dlg] { mnuFind_Click(host, *dlg); });
    // Without an open dialog there is no text to repeat, and the command does nothing.
    registry.registerCommand(QStringLiteral("mnuFindNext"), [dlg] {
        if (*dlg)
            (*dlg)->dlgFind_FindNext();
    });
    registry.registerCommand(QStringLiteral("mnuFindPrevious"), [dlg] {
        if (*dlg)
            (*dlg)->findPrevious();
    });
}

} // namespace zarn
