/*
 * Shows the help file's entries in a modeless window, from which an item can be inserted into the
 * document or its help opened in a viewer. The list stays empty until Load fills it; Load and
 * Display Help each read the file afresh through readHelp, which reports its own failures, so
 * callers just stop on nullopt. Insert and a double click meet in insertPickedItem, which works
 * through the host. The installed command keeps at most one live window and creates another once
 * the last was closed.
 */
#include "tools/frmtoolscmdprocpicker.h"

#include "document/filestore.h"
#include "document/plaintextcodec.h"
#include "platform/commandregistry.h"
#include "platform/prompter.h"
#include "platform/richsurface.h"
#include "tools/helpfile.h"
#include "tools/pickerhost.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <memory>

namespace zarn {

namespace {

// Sizes are given in twips and divided by the surface's twips per pixel, then rounded: at 15 twips
// per pixel, 2820 becomes 188.
int twipsX(double twips)
{
    return qRound(twips / RichSurface::twipsPerPixelX());
}

int twipsY(double twips)
{
    return qRound(twips / RichSurface::twipsPerPixelY());
}

} // namespace

frmToolsCmdProcPicker::frmToolsCmdProcPicker(PickerHost& host, QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_host(host)
    , m_list(new QListWidget(this))
    , m_displayHelp(new QPushButton(QStringLiteral("Display Help"), this))
    , m_insert(new QPushButton(QStringLiteral("Insert"), this))
    , m_load(new QPushButton(QStringLiteral("Load"), this))
    , m_hide(new QPushButton(QStringLiteral("Hide"), this))
{
    setObjectName(QStringLiteral("frmToolsCmdProcPicker"));
    setWindowTitle(QStringLiteral("Zarn Edit -Item List"));
    // Closing destroys the window and its loaded list, while the Hide button only hides it and
    // keeps the list for the next show.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    m_list->setObjectName(QStringLiteral("lstList"));
    m_list->setAccessibleName(QStringLiteral("Item List"));
    m_displayHelp->setObjectName(QStringLiteral("btnDisplayHelp"));
    m_insert->setObjectName(QStringLiteral("btnInsert"));
    m_load->setObjectName(QStringLiteral("btnLoadInfo"));
    m_hide->setObjectName(QStringLiteral("btnHide"));
    // Push buttons in a dialog are auto-default unless told otherwise, and Enter pressed in the
    // list would then click one of them.
    for (QPushButton* b : { m_displayHelp, m_insert, m_load, m_hide })
        b->setAutoDefault(false);

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(twipsX(60), twipsY(60), twipsX(45), twipsY(45));
    grid->addWidget(m_list, 0, 0, 1, 2);
    grid->addWidget(m_displayHelp, 1, 0);
    grid->addWidget(m_insert, 1, 1);
    grid->addWidget(m_load, 2, 0);
    grid->addWidget(m_hide, 2, 1);
    // Its height is held; it may grow wider, never narrower than designed.
    setFixedHeight(twipsY(6270));
    setMinimumWidth(twipsX(2820));
    resize(twipsX(2820), twipsY(6270));

    connect(m_load, &QPushButton::clicked, this, &frmToolsCmdProcPicker::btnLoadInfo_Click);
    connect(m_insert, &QPushButton::clicked, this, &frmToolsCmdProcPicker::btnInsert_Click);
    connect(m_displayHelp, &QPushButton::clicked, this, &frmToolsCmdProcPicker::btnDisplayHelp_Click);
    connect(m_hide, &QPushButton::clicked, this, &QWidget::hide);
    // An item wider than the list can be read whole.
    connect(m_list, &QListWidget::itemClicked, this,
        [this](QListWidgetItem* item) { m_list->setToolTip(item ? item->text() : QString()); });
    // The clicked item is inserted directly instead of through selectedItem, so the result does
    // not depend on the selection at that moment.
    connect(m_list, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        m_list->setToolTip(item ? item->text() : QString());
        insertPickedItem(item ? item->text() : QString());
    });
    if (parent) // centred over its owner
        move(parent->frameGeometry().center() - rect().center());
}

void frmToolsCmdProcPicker::Setup()
{
    QPalette p = m_list->palette();
    p.setColor(QPalette::Base, Qt::black);
    p.setColor(QPalette::Text, Qt::white);
    m_list->setPalette(p);
    // The face and size are kept, but the styles are cleared so that bold or underlined text at
    // the caret does not carry over to the list.
    QFont f = m_host.editorFont();
    f.setBold(false);
    f.setItalic(false);
    f.setUnderline(false);
    f.setStrikeOut(false);
    m_list->setFont(f);
}

QString frmToolsCmdProcPicker::helpPath() const
{
    return m_host.helpDirPath() + QStringLiteral("/00CPhelp.txt");
}

std::optional<QStringList> frmToolsCmdProcPicker::readHelp() const
{
    // The missing file is tested apart from the failed read so that each gets its own message.
    // Both return nullopt, which differs from an empty list of lines: that one is a successful
    // read.
    const QString path = helpPath();
    if (!QFileInfo::exists(path)) {
        MsgBox(QStringLiteral("Couldn't locate '00CPhelp.txt' in path: ") + path, MsgStyle::Ok,
            QStringLiteral("eep!"));
        return std::nullopt;
    }
    QByteArray bytes;
    QString error;
    if (!filestore::readFile(path, &bytes, &error)) {
        MsgBox(failureMessage(QStringLiteral("Unable to read the help file"), path, error), MsgStyle::Ok,
            QStringLiteral("eep!"));
        return std::nullopt;
    }
    return helpfile::lines(decodeTextFile(bytes));
}

void frmToolsCmdProcPicker::btnLoadInfo_Click()
{
    // Read whole first: a failure leaves the list as it was.
    const std::optional<QStringList> lines = readHelp();
    if (!lines)
        return;
    m_list->clear();
    m_list->addItems(helpfile::entryNames(*lines));
}

QString frmToolsCmdProcPicker::selectedItem() const
{
    // A list can have a current item that is not selected, so both are checked; with nothing
    // picked the result is an empty string.
    const QListWidgetItem* item = m_list->currentItem();
    return item && item->isSelected() ? item->text() : QString();
}

void frmToolsCmdProcPicker::btnInsert_Click()
{
    insertPickedItem(selectedItem());
}

void frmToolsCmdProcPicker::insertPickedItem(const QString& item)
{
    // The colour slot is worked out from the item as the help file writes it, so the text must not
    // be changed before this call.
    m_host.insertString(item, helpfile::slotOfItem(item));
    m_host.markChanged();
}

void frmToolsCmdProcPicker::btnDisplayHelp_Click()
{
    // Read again on each click, so the help shown follows the file even when the list was loaded
    // from an earlier state of it.
    const std::optional<QStringList> lines = readHelp();
    if (!lines)
        return;
    const QString item = selectedItem();
    m_host.showInViewer(QStringLiteral("Zarn Edit - ") + item, helpfile::helpText(*lines, item),
        QStringLiteral("Courier New"), 9);
}

void installPickerCommand(CommandRegistry& registry, PickerHost& host)
{
    // The handler outlives this function, so it shares ownership of the pointer. The QPointer
    // turns null when the closed dialog deletes itself, which is how the next call knows to build
    // a new one. The host is captured by reference and must live as long as the command can run.
    auto picker = std::make_shared<QPointer<frmToolsCmdProcPicker>>();
    registry.registerCommand(QStringLiteral("mnuCmdProcPicker"), [&host, picker] {
        // A hidden picker is still alive and is reused with its list; only a destroyed one is
        // replaced and registered again with the host.
        if (!*picker) {
            *picker = new frmToolsCmdProcPicker(host, host.mainWindow());
            host.registerToolWindow(QStringLiteral("frmToolsCmdProcPicker"), *picker);
        }
        (*picker)->show();
        (*picker)->raise();
        (*picker)->activateWindow();
        (*picker)->Setup();
    });
}

} // namespace zarn
