/*
 * Shows a strip that reports an outside change to a file and passes the user's answer on as
 * signals. Both show methods store the path and go through showKind, which picks the buttons,
 * rebuilds the text and shows the frame. The other methods depend on m_kind: text words its
 * sentence by it, enter chooses the button to focus by it, and dismiss sets it back to None. The
 * file itself is not read or reloaded here.
 */
#include "filechangebar.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

namespace zarn {

namespace {

// No mnemonic, and never the default: Enter or an Alt+letter typed for the
// text answers nothing here.
QPushButton* button(const QString& caption, QWidget* parent)
{
    auto* b = new QPushButton(caption, parent);
    b->setAutoDefault(false);
    b->setDefault(false);
    // Tab reaches the button but a mouse click does not move the keyboard focus to it.
    b->setFocusPolicy(Qt::TabFocus);
    return b;
}

// Qt asks installed factories by class name, so the string must match the class with its
// namespace. Returning null leaves other objects to Qt's remaining factories.
QAccessibleInterface* alertFactory(const QString& className, QObject* object)
{
    if (className == QLatin1String("zarn::FileChangeBar") && object && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::AlertMessage);
    return nullptr;
}

} // namespace

FileChangeBar::FileChangeBar(QWidget* parent)
    : QFrame(parent)
    , m_label(new QLabel(this))
    , m_reload(button(QStringLiteral("Reload"), this))
    , m_keep(button(QStringLiteral("Keep"), this))
    , m_close(button(QStringLiteral("Close"), this))
{
    setObjectName(QStringLiteral("fileChangeBar"));
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, p.color(QPalette::ToolTipBase));
    p.setColor(QPalette::WindowText, p.color(QPalette::ToolTipText));
    setPalette(p);
    m_label->setWordWrap(true);
    // A path is shown literally, even if it contains something that looks like markup.
    m_label->setTextFormat(Qt::PlainText);
    m_label->setTextInteractionFlags(Qt::NoTextInteraction);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(6, 3, 6, 3);
    row->addWidget(m_label, 1);
    row->addWidget(m_reload);
    row->addWidget(m_keep);
    row->addWidget(m_close);
    // The bar is dismissed before the signal goes out, so a slot that shows it again is not undone
    // by a late dismiss.
    connect(m_reload, &QPushButton::clicked, this, [this] {
        dismiss();
        emit reloadClicked();
    });
    connect(m_keep, &QPushButton::clicked, this, [this] {
        dismiss();
        emit keepClicked();
    });
    connect(m_close, &QPushButton::clicked, this, &FileChangeBar::dismiss);
    // An explicit hide keeps the bar from appearing along with its parent.
    QFrame::hide();
}

void FileChangeBar::installAccessibility()
{
    static bool installed = false;
    if (!installed) {
        QAccessible::installFactory(alertFactory);
        installed = true;
    }
}

void FileChangeBar::showChanged(const QString& path, bool unsavedWork)
{
    m_path = path;
    m_unsaved = unsavedWork;
    showKind(Kind::Changed);
}

void FileChangeBar::showRemoved(const QString& path)
{
    m_path = path;
    showKind(Kind::Removed);
}

void FileChangeBar::setUnsavedWork(bool unsaved)
{
    if (m_unsaved == unsaved)
        return;
    m_unsaved = unsaved;
    // Only the Changed text mentions unsaved work, so for other kinds storing the flag is enough.
    if (m_kind == Kind::Changed)
        refresh();
}

void FileChangeBar::showKind(Kind kind)
{
    m_kind = kind;
    m_reload->setVisible(kind == Kind::Changed);
    m_keep->setVisible(kind == Kind::Changed);
    m_close->setVisible(kind == Kind::Removed);
    refresh();
    // Read before show, so that the alert goes out only when the bar appears. Replacing the
    // message of a bar already shown updates its text without a second alert.
    const bool wasHidden = isHidden();
    QFrame::show();
    if (wasHidden) {
        QAccessibleEvent alert(this, QAccessible::Alert);
        QAccessible::updateAccessibility(&alert);
    }
}

void FileChangeBar::refresh()
{
    const QString t = text();
    m_label->setText(t);
    setAccessibleName(t);
}

QString FileChangeBar::text() const
{
    switch (m_kind) {
    case Kind::Changed:
        return QStringLiteral("The file ") + m_path + QStringLiteral(" was changed by another program.")
            + (m_unsaved ? QStringLiteral(" Your unsaved changes would be lost.") : QString());
    case Kind::Removed:
        return QStringLiteral("The file ") + m_path
            + QStringLiteral(" was removed or renamed by another program.");
    case Kind::None:
        break;
    }
    return {};
}

void FileChangeBar::dismiss()
{
    // Focus must be checked before hiding, which moves it away. The leave signal is sent only if
    // the bar held the keyboard.
    const bool hadFocus = isAncestorOf(QApplication::focusWidget());
    m_kind = Kind::None;
    QFrame::hide();
    if (hadFocus)
        emit leave();
}

void FileChangeBar::enter()
{
    if (m_kind == Kind::None)
        return;
    (m_kind == Kind::Changed ? m_reload : m_close)->setFocus(Qt::ShortcutFocusReason);
}

void FileChangeBar::keyPressEvent(QKeyEvent* e)
{
    // Escape answers nothing: the bar stays shown and m_kind keeps its value.
    if (e->key() == Qt::Key_Escape) {
        emit leave();
        e->accept();
        return;
    }
    QFrame::keyPressEvent(e);
}

} // namespace zarn
