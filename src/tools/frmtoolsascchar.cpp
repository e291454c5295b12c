#include "tools/frmtoolsascchar.h"

#include "platform/toolwindow.h"
#include "tools/ascchar.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QVBoxLayout>

namespace zarn {

namespace {

QLineEdit* makeBox(const QString& name, int maxLength, Qt::Alignment align, QWidget* parent)
{
    auto* box = new QLineEdit(parent);
    box->setObjectName(name);
    box->setMaxLength(maxLength);
    box->setAlignment(align);
    QPalette pal = box->palette();
    pal.setColor(QPalette::Base, QColor(0x00, 0x00, 0xC0));
    pal.setColor(QPalette::Text, Qt::white);
    box->setPalette(pal);
    box->setFixedWidth(box->fontMetrics().averageCharWidth() * 6);
    return box;
}

// Rewrites a box only when its text differs, keeping the caret at the end.
void setBox(QLineEdit* box, const QString& text)
{
    if (box->text() != text)
        box->setText(text);
}

} // namespace

frmToolsAscChar::frmToolsAscChar(QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmToolsAscChar"));
    setWindowTitle(QStringLiteral("Asc/Chr"));
    setModal(false);
    setAttribute(Qt::WA_DeleteOnClose);

    m_txtChar = makeBox(QStringLiteral("txtChar"), 1, Qt::AlignCenter, this);
    m_txtAsc = makeBox(QStringLiteral("txtAsc"), 3, Qt::AlignRight | Qt::AlignVCenter, this);
    m_label1 = new QLabel(QStringLiteral("Character"), this);
    m_label1->setObjectName(QStringLiteral("Label1"));
    m_label1->setBuddy(m_txtChar);
    m_label2 = new QLabel(QStringLiteral("Ascii Value"), this);
    m_label2->setObjectName(QStringLiteral("Label2"));
    m_label2->setBuddy(m_txtAsc);
    m_btnClose = new QPushButton(QStringLiteral("Close"), this);
    m_btnClose->setObjectName(QStringLiteral("btnClose"));
    m_btnClose->setDefault(true);

    auto* rows = new QVBoxLayout(this);
    rows->setSizeConstraint(QLayout::SetFixedSize);
    auto* fields = new QGridLayout;
    fields->addWidget(m_label1, 0, 0);
    fields->addWidget(m_txtChar, 0, 1);
    fields->addWidget(m_label2, 1, 0);
    fields->addWidget(m_txtAsc, 1, 1);
    rows->addLayout(fields);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_btnClose);
    rows->addLayout(buttons);
    setTabOrder(m_txtChar, m_txtAsc);
    setTabOrder(m_txtAsc, m_btnClose);

    m_txtChar->setText(QStringLiteral("a"));
    m_txtAsc->setText(QStringLiteral("97"));
    m_txtAsc->end(false);
    m_txtChar->setFocus();
    m_txtChar->selectAll();

    // textEdited: only the user's changes start an exchange.
    connect(m_txtAsc, &QLineEdit::textEdited, this, &frmToolsAscChar::txtAsc_Change);
    connect(m_txtChar, &QLineEdit::textEdited, this, &frmToolsAscChar::txtChar_Change);
    connect(m_btnClose, &QPushButton::clicked, this, &QDialog::close);
    placeBelowMainWindow(*this, parent);
}

void frmToolsAscChar::showDialog()
{
    show();
    raise();
    activateWindow();
}

void frmToolsAscChar::txtAsc_Change()
{
    if (m_updating)
        return;
    m_updating = true;
    // A box changes only when its text does, and only a changed character
    // rewrites the code: "2." names the character "2" did, so it stays for
    // the next key, where rewriting it to "2" would drop the point.
    for (int round = 0; round < 4; ++round) {
        const QString asc = m_txtAsc->text();
        const QString ch = tools::charForCode(asc);
        if (ch == m_txtChar->text())
            break;
        m_txtChar->setText(ch);
        // An empty character wipes the code only when the code was out of
        // range: a typed 0 or non-number stays for the user to go on editing.
        const QString code = ch.isEmpty()
            ? (tools::roundHalfEven(tools::leadingNumber(asc)) == 0 ? asc : QString())
            : tools::codeForChar(ch);
        if (code == asc)
            break;
        m_txtAsc->setText(code);
    }
    m_updating = false;
}

void frmToolsAscChar::txtChar_Change()
{
    if (m_updating)
        return;
    m_updating = true;
    // The typed character stays even when it has no code; only the code box follows.
    setBox(m_txtAsc, tools::codeForChar(m_txtChar->text()));
    m_updating = false;
}

} // namespace zarn
