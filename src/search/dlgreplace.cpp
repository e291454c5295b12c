/*
 * Runs a modeless replace window over the document that a SearchHost exposes. The mnuReplace
 * command creates the window or brings the open one forward. From there a step button walks the
 * matches from the remembered origin and asks about each, while Replace All works out its edits,
 * checks the resulting size and applies them in one batch. The scans run on a copy of the
 * document's text, so their offsets hold only until the document is edited. Both paths go through
 * haveSearch first and report each edit with markChanged.
 */
#include "search/dlgreplace.h"

#include "document/scriptdocument.h"
#include "platform/commandregistry.h"
#include "platform/prompter.h"
#include "platform/richsurface.h"
#include "platform/toolwindow.h"
#include "search/findrules.h"
#include "search/replacescan.h"
#include "search/searchhost.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <memory>

namespace zarn {

namespace {

const QString kTitle = QStringLiteral("Replace");
const QString kHint = QStringLiteral("You might type something in here first");

// The text up to its first line break.

} // namespace

// Builds the child widgets, then takes its starting state from the editor: the origin and, if
// something is selected, the search text. This happens once per dialog, so bringing an open one
// forward again keeps its origin and its fields.
dlgReplace::dlgReplace(SearchHost& host, QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_host(host)
{
    setObjectName(QStringLiteral("dlgReplace"));
    setWindowTitle(QStringLiteral("Zarn Edit - Replace"));
    setModal(false);
    // Closing destroys the dialog, which also clears the QPointer kept by installReplaceCommands.
    // The next opening then builds a new dialog with a new origin.
    setAttribute(Qt::WA_DeleteOnClose);

    m_cancelButton = new QPushButton(QStringLiteral("Close"), this);
    m_cancelButton->setObjectName(QStringLiteral("CancelButton"));
    m_txtFindString = new QLineEdit(this);
    m_txtFindString->setObjectName(QStringLiteral("txtFindString"));
    m_txtReplaceString = new QLineEdit(this);
    m_txtReplaceString->setObjectName(QStringLiteral("txtReplaceString"));
    m_chkCase = new QCheckBox(QStringLiteral("Case Insensitive"), this);
    m_chkCase->setObjectName(QStringLiteral("chkCase"));
    m_btnStep0 = new QPushButton(QStringLiteral("Step -->"), this);
    m_btnStep0->setObjectName(QStringLiteral("btnStep0"));
    // Enter pressed in either text field triggers this button, since a QDialog passes the key to
    // its default button.
    m_btnStep0->setDefault(true);
    m_btnStep1 = new QPushButton(QStringLiteral("<-- Step"), this);
    m_btnStep1->setObjectName(QStringLiteral("btnStep1"));
    m_btnReplaceAll = new QPushButton(QStringLiteral("Replace All"), this);
    m_btnReplaceAll->setObjectName(QStringLiteral("btnReplaceAll"));
    m_btnOrigin = new QPushButton(QStringLiteral("Origin"), this);
    m_btnOrigin->setObjectName(QStringLiteral("btnOrigin"));
    m_label1 = new QLabel(QStringLiteral("Find String:"), this);
    m_label1->setObjectName(QStringLiteral("Label1"));
    m_label1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The labels name the fields on the accessibility bus.
    m_label1->setBuddy(m_txtFindString);
    m_label2 = new QLabel(QStringLiteral("Replace With:"), this);
    m_label2->setObjectName(QStringLiteral("Label2"));
    m_label2->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_label2->setBuddy(m_txtReplaceString);

    auto* grid = new QGridLayout(this);
    grid->addWidget(m_label1, 0, 0);
    grid->addWidget(m_txtFindString, 0, 1, 1, 3);
    grid->addWidget(m_label2, 1, 0);
    grid->addWidget(m_txtReplaceString, 1, 1, 1, 3);
    grid->addWidget(m_chkCase, 2, 0);
    grid->addWidget(m_btnStep0, 2, 1);
    grid->addWidget(m_btnReplaceAll, 2, 2);
    grid->addWidget(m_btnStep1, 3, 1);
    grid->addWidget(m_btnOrigin, 3, 2);
    grid->addWidget(m_cancelButton, 3, 3);
    // Column 0 gets no stretch, so spare width goes to the fields and buttons and not to the
    // labels.
    for (int column = 1; column <= 3; ++column)
        grid->setColumnStretch(column, 1);

    // The chain starts at Close because the constructor leaves the focus there: the first Tab then
    // lands in the find field.
    setTabOrder(m_cancelButton, m_txtFindString);
    setTabOrder(m_txtFindString, m_txtReplaceString);
    setTabOrder(m_txtReplaceString, m_chkCase);
    setTabOrder(m_chkCase, m_btnStep0);
    setTabOrder(m_btnStep0, m_btnStep1);
    setTabOrder(m_btnStep1, m_btnReplaceAll);
    setTabOrder(m_btnReplaceAll, m_btnOrigin);

    connect(m_btnStep0, &QPushButton::clicked, this, [this] { btnStep_Click(0); });
    connect(m_btnStep1, &QPushButton::clicked, this, [this] { btnStep_Click(1); });
    connect(m_btnReplaceAll, &QPushButton::clicked, this, &dlgReplace::btnReplaceAll_Click);
    connect(m_btnOrigin, &QPushButton::clicked, this, &dlgReplace::btnOrigin_Click);
    connect(m_cancelButton, &QPushButton::clicked, this, &dlgReplace::CancelButton_Click);

    // About 4665 x 1500 twips, grown where the font needs more.
    const QSize wanted(
        qRound(4665 / RichSurface::twipsPerPixelX()), qRound(1500 / RichSurface::twipsPerPixelY()));
    // The larger value wins for width and height separately. At 15 twips per pixel the wanted size
    // is 311 x 100 pixels, and a layout that needs 130 pixels of height gives 311 x 130.
    setFixedSize(wanted.expandedTo(grid->minimumSize()));

    // The start of the selection, or the caret when nothing is selected. The step buttons scan
    // from here and Origin returns here.
    m_origin = m_host.selStart();
    placeBelowMainWindow(*this, parent);
    if (m_host.selLength() > 0)
        m_txtFindString->setText(
            search::firstLine(m_host.document().text(m_host.selStart(), m_host.selLength())));
    // Before the first show, so the default button does not take the focus.
    m_cancelButton->setFocus();
}

void dlgReplace::showDialog()
{
    show();
    raise();
    activateWindow();
}

// Both callers stop on false, so neither a scan nor an edit starts with an empty search string.
bool dlgReplace::haveSearch()
{
    if (!m_txtFindString->text().isEmpty())
        return true;
    m_txtFindString->setText(kHint);
    m_txtFindString->setFocus();
    // Typing then replaces the hint.
    m_txtFindString->selectAll();
    return false;
}

// The two results are separate: the return value says whether the walk goes on, `replaced` whether
// the text changed. No gives true with `replaced` false, so the caller can keep its copy of the
// text.
bool dlgReplace::offer(int at, int length, bool* replaced)
{
    *replaced = false;
    // Selected and scrolled into view before the question, which blocks until it is answered.
    m_host.select(at, length);
    m_host.showSelection();
    // The question is about an entry the user must be able to see.
    if (isVisible())
        m_host.keepSelectionClearOf(frameGeometry());
    switch (MsgBox(QStringLiteral("Replace This Entry?"), MsgStyle::YesNoCancel, kTitle)) {
    case MsgAnswer::Yes:
        // Through the batch call, so the new text takes the colour of the first character it replaces.
        m_host.document().replaceAll({ Replacement { at, length, m_txtReplaceString->text() } });
        m_host.markChanged();
        *replaced = true;
        return true;
    case MsgAnswer::No:
        return true;
    // Cancel and every answer other than Yes or No end the walk.
    default:
        return false;
    }
}

// One click walks all the way to the end or the start of the text unless the user cancels. Each
// click begins again at the origin, not where the last walk stopped: with the origin at 10, both
// directions first try the window at offset 9.
void dlgReplace::btnStep_Click(int index)
{
    if (!haveSearch())
        return;
    const QString what = m_txtFindString->text();
    const bool ci = m_chkCase->isChecked();
    const int n = int(what.size());
    // The scan is 1-based from the origin: its first window starts one before the caret.
    qsizetype at = m_origin > 0 ? m_origin - 1 : 0;
    // Read again only after a replacement, as that is when this copy and the offsets found in it
    // stop matching the document.
    QString text = m_host.document().text();
    bool replaced = false;
    if (index == 0) {
        while ((at = search::nextWindow(text, what, at, ci)) >= 0) {
            if (!offer(int(at), n, &replaced))
                return;
            if (replaced)
                text = m_host.document().text();
            // Moves on by one character, not by the match's length, so overlapping matches are
            // offered too: in "aaa" a search for "aa" offers offset 0 and, after No, offset 1.
            ++at;
        }
        // Also shown when there was no match at all; a cancelled walk returns earlier, without a
        // message.
        MsgBox(QStringLiteral("End of File Reached"), MsgStyle::Ok, kTitle);
        return;
    }
    while ((at = search::previousWindow(text, what, at, ci)) >= 0) {
        if (!offer(int(at), n, &replaced))
            return;
        if (replaced)
            text = m_host.document().text();
        // After a match at 0 this gives -1, for which previousWindow returns -1, and the loop
        // ends.
        --at;
    }
    MsgBox(QStringLiteral("Start of File Reached"), MsgStyle::Ok, kTitle);
}

// Covers the whole document from offset 0, whatever the origin is, and asks no question per match.
void dlgReplace::btnReplaceAll_Click()
{
    if (!haveSearch())
        return;
    const QString text = m_host.document().text();
    const QString what = m_txtFindString->text();
    const QString with = m_txtReplaceString->text();
    const std::vector<search::Replacement> plan
        = search::replaceAllPlan(text, what, with, m_chkCase->isChecked());
    if (plan.empty())
        return;
    // Refused before the first replacement: halfway, it would leave the
    // document neither as it was nor as asked.
    const QString refused = search::replaceAllRefusal(
        search::replaceAllResult(text, qsizetype(plan.size()), what, with), memorybudget::currentLimits());
    if (!refused.isEmpty()) {
        MsgBox(
            QStringLiteral("Unable to replace all\r\n\r\n") + refused, MsgStyle::Ok, QStringLiteral("eep!"));
        return;
    }
    // The document takes its own Replacement type, so the plan is copied field by field. The
    // offsets still refer to the unedited text, which is why all edits go in with one call.
    std::vector<Replacement> edits;
    edits.reserve(plan.size());
    for (const search::Replacement& r : plan)
        edits.push_back({ r.start, r.length, r.text });
    m_host.document().replaceAll(edits);
    // The plan is not empty here, so the caret offset is never the -1 that stands for an empty
    // plan.
    m_host.select(search::replaceAllCaret(plan), 0);
    m_host.markChanged();
}

void dlgReplace::btnOrigin_Click()
{
    // Length 0 drops the selection and leaves just the caret.
    m_host.select(m_origin, 0);
    // The editor's focus alone leaves the keyboard in this window.
    if (QWidget* main = m_host.mainWindow())
        main->activateWindow();
    m_host.focusEditor();
}

void dlgReplace::CancelButton_Click()
{
    close();
}

// The command keeps a reference to `host`, which must outlive it. The QPointer sits behind a
// shared_ptr so that copies of the lambda see the same dialog.
void installReplaceCommands(CommandRegistry& registry, SearchHost& host)
{
    // The dialog deletes itself when closed; the pointer tells whether one is open.
    auto dlg = std::make_shared<QPointer<dlgReplace>>();
    registry.registerCommand(QStringLiteral("mnuReplace"), [&host, dlg] {
        // Checked on each call, so with an empty document even an open dialog is not brought
        // forward.
        if (host.document().length() == 0) {
            MsgBox(QStringLiteral("Hard to replace anything at the moment. Perhaps try loading a file!"),
                MsgStyle::Ok, QStringLiteral("eep!"));
            return;
        }
        if (!*dlg) {
            *dlg = new dlgReplace(host, host.mainWindow());
            host.registerToolWindow(QStringLiteral("dlgReplace"), *dlg);
        }
        (*dlg)->showDialog();
    });
}

} // namespace zarn
