/*
 * Builds a small window of colour buttons from one table and registers the commands that open it
 * and the character calculator. A click hands the table text at the button's index to the host for
 * insertion, then marks the document changed. Each command keeps a guarded pointer to its window,
 * so a repeated call brings the open one forward and a call after closing builds a new one.
 */
#include "tools/frmtoolsansiprocs.h"

#include "platform/commandregistry.h"
#include "platform/toolwindow.h"
#include "tools/frmtoolsascchar.h"
#include "tools/toolshost.h"

#include <QFont>
#include <QGridLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <array>
#include <memory>

namespace zarn {

namespace {

// The text serves as label, tooltip, accessible name and inserted string, so changing it changes
// all four.
struct AnsiProc {
    const char* text;
    const char* color; // style-sheet colour of the button
};

// The order here sets the grid position, the tab order and the number in the object names, as all
// follow from the index.
constexpr std::array<AnsiProc, 10> kProcs { {
    { "@AnsiBold()", "palette(button)" },
    { "@AnsiReset()", "palette(button)" },
    { "@ForeWhite()", "#FFFFFF" },
    { "@ForeBlack()", "#000000" },
    { "@ForeGreen()", "#00FF00" },
    { "@ForeBlue()", "#0000FF" },
    { "@ForeRed()", "#FF0000" },
    { "@ForeYellow()", "#FFFF00" },
    { "@ForeCyan()", "#00FFFF" },
    { "@ForeMagenta()", "#FF00FF" },
} };

constexpr int kButtonSide = 11;
constexpr int kAnsiSlot = 2;

} // namespace

frmToolsAnsiProcs::frmToolsAnsiProcs(ToolsHost& host, QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_host(host)
{
    setObjectName(QStringLiteral("frmToolsAnsiProcs"));
    setWindowTitle(QStringLiteral("Ansi Procs"));
    setModal(false);
    setAttribute(Qt::WA_DeleteOnClose);

    auto* grid = new QGridLayout(this);
    grid->setSizeConstraint(QLayout::SetFixedSize);
    QFont mono(QStringLiteral("Courier New"));
    mono.setPointSizeF(8.25);
    mono.setStyleHint(QFont::TypeWriter);
    QWidget* previous = nullptr;
    for (int i = 0; i < int(kProcs.size()); ++i) {
        const QString text = QString::fromLatin1(kProcs[size_t(i)].text);
        auto* button = new QPushButton(this);
        button->setObjectName(QStringLiteral("cmdAnsi%1").arg(i));
        button->setFixedSize(kButtonSide, kButtonSide);
        button->setFocusPolicy(Qt::StrongFocus);
        // The button shows only a colour, so its name carries what it inserts.
        button->setAccessibleName(text);
        button->setToolTip(text);
        button->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; border: 1px solid gray; }"
                                             "QPushButton:focus { border: 1px dotted black; }")
                                  .arg(QLatin1String(kProcs[size_t(i)].color)));
        auto* label = new QLabel(text, this);
        label->setObjectName(QStringLiteral("lblAnsiSpew%1").arg(i));
        label->setFont(mono);
        // Two entries share a row, each with a button column and a label column: i = 5 gives row 2
        // and column 2, so its label goes in column 3.
        const int row = i / 2;
        const int col = (i % 2) * 2;
        grid->addWidget(button, row, col);
        grid->addWidget(label, row, col + 1);
        if (previous)
            setTabOrder(previous, button);
        previous = button;
        connect(button, &QPushButton::clicked, this, [this, i] { cmdAnsi_Click(i); });
    }
    placeBelowMainWindow(*this, parent);
}

void frmToolsAnsiProcs::showDialog()
{
    // On a window already visible show() changes nothing, so the two calls after it are what bring
    // it to the front.
    show();
    raise();
    activateWindow();
}

void frmToolsAnsiProcs::cmdAnsi_Click(int index)
{
    // The index is not checked; it comes from the loop in the constructor and so stays within the
    // table.
    m_host.insertString(QString::fromLatin1(kProcs[size_t(index)].text), kAnsiSlot);
    // An insertion is an edit: the document must ask to be saved.
    m_host.markChanged();
}

namespace {

template <typename Window, typename Make>
void showToolWindow(ToolsHost& host, QPointer<Window>& w, const QString& name, Make make)
{
    // The pointer is a reference to the one the command owns, so the new window is still known at
    // the next call. Registration happens once for each window made.
    if (!w) {
        w = make();
        host.registerToolWindow(name, w);
    }
    w->showDialog();
}

} // namespace

// The lambdas hold a reference to host and run after this function has returned, so host must
// outlive the registered commands.
void installToolWindowCommands(CommandRegistry& registry, ToolsHost& host)
{
    // Each window deletes itself when closed; the pointer tells whether one is open.
    auto ansi = std::make_shared<QPointer<frmToolsAnsiProcs>>();
    registry.registerCommand(QStringLiteral("mnuTools_AnsiProcs"), [&host, ansi] {
        showToolWindow(host, *ansi, QStringLiteral("frmToolsAnsiProcs"),
            [&host] { return new frmToolsAnsiProcs(host, host.mainWindow()); });
    });
    auto asc = std::make_shared<QPointer<frmToolsAscChar>>();
    registry.registerCommand(QStringLiteral("mnuAscChrCalc"), [&host, asc] {
        showToolWindow(host, *asc, QStringLiteral("frmToolsAscChar"),
            [&host] { return new frmToolsAscChar(host.mainWindow()); });
    });
}

} // namespace zarn
