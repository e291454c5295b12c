#include "typing/dlgsettabs.h"

#include "platform/prompter.h"
#include "platform/richsurface.h"
#include "platform/toolwindow.h"
#include "typing/tabshost.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QVBoxLayout>
#include <algorithm>

namespace zarn {

std::optional<int> parseTabWidth(const QString& text)
{
    const QString t = text.trimmed();
    // Three digits at most: a longer run could overflow before the range check.
    if (t.isEmpty() || t.size() > 3)
        return std::nullopt;
    int n = 0;
    for (const QChar c : t) {
        // Only ASCII digits: QString::toInt would also take a sign or other scripts' digits.
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        n = n * 10 + (c.unicode() - '0');
    }
    if (n > 255)
        return std::nullopt;
    return n;
}

dlgSetTabs::dlgSetTabs(TabsHost& host, QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_host(host)
{
    setObjectName(QStringLiteral("dlgSetTabs"));
    setWindowTitle(QStringLiteral("Set Tabs"));
    setModal(false);
    setAttribute(Qt::WA_DeleteOnClose);

    m_label1 = new QLabel(
        QStringLiteral("Tabs are converted to spaces. Set the \"width\" (in spaces) for Tab..."), this);
    m_label1->setObjectName(QStringLiteral("Label1"));
    m_label1->setWordWrap(true);

    m_cmbSetTabs = new QComboBox(this);
    m_cmbSetTabs->setObjectName(QStringLiteral("cmbSetTabs"));
    m_cmbSetTabs->setEditable(true);
    // A typed width is an answer, not a new list item.
    m_cmbSetTabs->setInsertPolicy(QComboBox::NoInsert);
    for (int i = 1; i <= 10; ++i)
        m_cmbSetTabs->addItem(QString::number(i));
    // The label names the field on the accessibility bus.
    m_label1->setBuddy(m_cmbSetTabs);
    fitField();
    m_cmbSetTabs->installEventFilter(this);

    m_okButton = new QPushButton(QStringLiteral("OK"), this);
    m_okButton->setObjectName(QStringLiteral("OKButton"));
    m_okButton->setDefault(true);
    m_cancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancelButton->setObjectName(QStringLiteral("CancelButton"));

    auto* rows = new QVBoxLayout(this);
    rows->setSizeConstraint(QLayout::SetFixedSize);
    m_label1->setFixedWidth(m_label1->fontMetrics().averageCharWidth() * 36);
    rows->addWidget(m_label1);
    auto* field = new QHBoxLayout;
    field->addWidget(m_cmbSetTabs);
    field->addStretch();
    rows->addLayout(field);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_okButton);
    buttons->addWidget(m_cancelButton);
    rows->addLayout(buttons);

    setTabOrder(m_cmbSetTabs, m_okButton);
    setTabOrder(m_okButton, m_cancelButton);

    connect(m_okButton, &QPushButton::clicked, this, &dlgSetTabs::OKButton_Click);
    connect(m_cancelButton, &QPushButton::clicked, this, &dlgSetTabs::CancelButton_Click);
    placeBelowMainWindow(*this, parent);
}

void dlgSetTabs::showDialog()
{
    show();
    raise();
    activateWindow();
}

void dlgSetTabs::SetTabCurrent(int n)
{
    // The whole text, not the selection alone: replacing the selection put a
    // second digit beside the old one once the caret had moved.
    m_cmbSetTabs->setEditText(QString::number(n));
    selectField();
}

void dlgSetTabs::selectField()
{
    m_cmbSetTabs->setFocus();
    m_cmbSetTabs->lineEdit()->selectAll();
}

void dlgSetTabs::fitField()
{
    // The combo sizes itself by its widest item, "10", which cut a third
    // digit off; room for three of the widest digit in the field's own font.
    QLineEdit* edit = m_cmbSetTabs->lineEdit();
    const QFontMetrics fm(edit->font());
    int digit = 0;
    for (char c = '0'; c <= '9'; ++c)
        digit = std::max(digit, fm.horizontalAdvance(QLatin1Char(c)));
    // The line edit keeps 2 pixels clear on each side, and the caret takes one.
    const QMargins margins = edit->textMargins();
    const int text = 3 * digit + 2 * 2 + 1 + margins.left() + margins.right();
    QStyleOptionComboBox opt;
    opt.initFrom(m_cmbSetTabs);
    opt.editable = true;
    opt.frame = m_cmbSetTabs->hasFrame();
    QStyle* style = m_cmbSetTabs->style();
    QSize size = style->sizeFromContents(QStyle::CT_ComboBox, &opt, QSize(text, fm.height()), m_cmbSetTabs);
    // Styles differ in what they add; whatever the edit field misses is added.
    opt.rect = QRect(QPoint(), size);
    const QRect field
        = style->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, m_cmbSetTabs);
    m_cmbSetTabs->setMinimumWidth(size.width() + std::max(0, text - field.width()));
}

bool dlgSetTabs::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_cmbSetTabs
        && (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange))
        fitField();
    return QDialog::eventFilter(watched, event);
}

void dlgSetTabs::OKButton_Click()
{
    if (const std::optional<int> n = parseTabWidth(m_cmbSetTabs->currentText())) {
        m_host.fncSetTabs(*n);
        close();
        return;
    }
    MsgBox(QStringLiteral("The tab width must be a whole number from 0 to 255."), MsgStyle::Ok,
        QStringLiteral("eep!"));
    // The closed box hands the keyboard to the main window; typing goes on here.
    raise();
    activateWindow();
    selectField();
}

void dlgSetTabs::CancelButton_Click()
{
    close();
}

} // namespace zarn
