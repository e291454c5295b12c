/*
 * Lets the user replace the command character through a small modeless window. The constructor
 * reads the current character from the host into sCurrentChar, and showCurrent copies it to the
 * label and the input box with Save switched off. An edit switches Save on. Saving one character
 * updates sCurrentChar and the host, then closes and so deletes the dialog; other input restores
 * the old character and shows the window again.
 */
#include "typing/dlgcmdchar.h"

#include "platform/prompter.h"
#include "platform/toolwindow.h"
#include "typing/dlgsettabs.h"
#include "typing/tabshost.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace zarn {

dlgCmdChar::dlgCmdChar(TabsHost& host, QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_host(host)
{
    setObjectName(QStringLiteral("dlgCmdChar"));
    setWindowTitle(QStringLiteral("Command Character"));
    setModal(false);
    setAttribute(Qt::WA_DeleteOnClose);

    m_label1 = new QLabel(this);
    m_label1->setObjectName(QStringLiteral("Label1"));
    QFont bold = m_label1->font();
    bold.setBold(true);
    m_label1->setFont(bold);

    m_label2 = new QLabel(QStringLiteral("Enter new character:"), this);
    m_label2->setObjectName(QStringLiteral("Label2"));

    m_txtInput = new QLineEdit(this);
    m_txtInput->setObjectName(QStringLiteral("txtInput"));
    m_txtInput->setAlignment(Qt::AlignCenter);
    m_txtInput->setFont(bold);
    // One UTF-16 unit at most, matching the size test in btnSave_Click, so an empty box is the
    // input that fails there.
    m_txtInput->setMaxLength(1);
    m_txtInput->setFixedWidth(m_txtInput->fontMetrics().averageCharWidth() * 5);
    m_label2->setBuddy(m_txtInput);

    m_btnSave = new QPushButton(QStringLiteral("Save"), this);
    m_btnSave->setObjectName(QStringLiteral("btnSave"));
    m_btnAbort = new QPushButton(QStringLiteral("Exit"), this);
    m_btnAbort->setObjectName(QStringLiteral("btnAbort"));
    // Enter in the input box triggers Exit, not Save.
    m_btnAbort->setDefault(true);

    auto* rows = new QVBoxLayout(this);
    rows->setSizeConstraint(QLayout::SetFixedSize);
    rows->addWidget(m_label1);
    auto* input = new QHBoxLayout;
    input->addWidget(m_label2);
    input->addWidget(m_txtInput);
    input->addStretch();
    rows->addLayout(input);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_btnSave);
    buttons->addWidget(m_btnAbort);
    rows->addLayout(buttons);

    setTabOrder(m_txtInput, m_btnSave);
    setTabOrder(m_btnSave, m_btnAbort);

    // Edited, not changed: the dialog's own resets leave Save off.
    connect(m_txtInput, &QLineEdit::textEdited, this, &dlgCmdChar::txtInput_Change);
    connect(m_btnSave, &QPushButton::clicked, this, &dlgCmdChar::btnSave_Click);
    connect(m_btnAbort, &QPushButton::clicked, this, &dlgCmdChar::btnAbort_Click);

    // Must come before showCurrent, which fills both widgets from sCurrentChar.
    sCurrentChar = m_host.commandCharacter();
    showCurrent();
    placeBelowMainWindow(*this, parent);
}

void dlgCmdChar::showDialog()
{
    show();
    raise();
    activateWindow();
}

void dlgCmdChar::showCurrent()
{
    m_label1->setText(QStringLiteral("Current Command Character is: ") + sCurrentChar);
    m_txtInput->setText(sCurrentChar);
    m_btnSave->setEnabled(false);
}

void dlgCmdChar::txtInput_Change()
{
    m_btnSave->setEnabled(true);
}

void dlgCmdChar::btnSave_Click()
{
    // Hiding does not set off WA_DeleteOnClose as closing does, so the input can still be read
    // below and the window shown again after a failed save.
    hide();
    const QString input = m_txtInput->text();
    if (input.size() == 1) {
        sCurrentChar = input;
        m_label1->setText(QStringLiteral("Current Command Character is: ") + sCurrentChar);
        m_host.setCommandCharacter(input);
        MsgBox(QStringLiteral("New Command Char has been set!"), MsgStyle::Ok, QStringLiteral("Joy!"));
        close();
        return;
    }
    MsgBox(QStringLiteral("Either you input more than one character, or the input box is empty. Try again!"),
        MsgStyle::Ok, QStringLiteral("eep!"));
    // Drops the rejected input: the last accepted character returns and Save stays off until the
    // next edit.
    showCurrent();
    showDialog();
}

void dlgCmdChar::btnAbort_Click()
{
    close();
}

} // namespace zarn
