#include "menucommands.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>

namespace zarn {

MenuCommands::MenuCommands(QMainWindow& window, QToolBar& toolBar)
    : QObject(&window)
{
    for (const TopMenu& t : topMenus()) {
        const QString name = QString::fromLatin1(t.name);
        QMenu* m = name == QLatin1String(kPopUpMenu)
            ? new QMenu(QString::fromLatin1(t.caption), &window)
            : window.menuBar()->addMenu(QString::fromLatin1(t.caption));
        m->setObjectName(name);
        m_menus.insert(name, m);
    }
    m_popUp = m_menus.value(QLatin1String(kPopUpMenu));
    for (const MenuEntry& e : menuTable())
        addItem(e, m_menus.value(QString::fromLatin1(e.menu)), toolBar);
}

void MenuCommands::addItem(const MenuEntry& e, QMenu* menu, QToolBar& toolBar)
{
    Q_ASSERT(menu);
    if (e.isSeparator()) {
        QAction* s = menu->addSeparator();
        if (e.name)
            s->setObjectName(QString::fromLatin1(e.name));
        return;
    }
    const QString name = QString::fromLatin1(e.name);
    auto* a = new QAction(QString::fromUtf8(e.caption), menu);
    a->setObjectName(name);
    if (e.keyUse != KeyUse::None) {
        a->setShortcut(QKeySequence(QString::fromLatin1(e.keys)));
        a->setShortcutContext(Qt::WindowShortcut);
    }
    a->setCheckable(e.checkable);
    a->setChecked(e.checked);
    a->setEnabled(e.enabled);
    a->setVisible(false); // until its command is registered
    menu->addAction(a);
    m_actions.insert(name, a);
    if (e.typed)
        m_items.*e.typed = a;
    for (int i = 0; i < kRecentFileEntries; ++i)
        if (name == QStringLiteral("mnuRecentFiles%1").arg(i))
            m_recent[size_t(i)] = a;

    if (!e.toolKey)
        return;
    const QString key = QString::fromLatin1(e.toolKey);
    const QString tip = QString::fromUtf8(e.toolTip);
    QAction* button = toolBar.addAction(toolBar.style()->standardIcon(e.toolIcon), tip);
    button->setObjectName(key);
    button->setToolTip(tip);
    button->setVisible(false);
    if (QWidget* w = toolBar.widgetForAction(button))
        w->setObjectName(key);
    // A failing command stops where it failed; the toolbar reports nothing.
    connect(button, &QAction::triggered, a, [a] {
        try {
            a->trigger();
        } catch (...) {
        }
    });
    m_toolButtons.insert(name, button);
}

bool MenuCommands::registerCommand(const QString& itemName, std::function<void()> run)
{
    QAction* a = m_actions.value(itemName);
    if (!a) {
        qWarning("No menu item %s to register a command for", qPrintable(itemName));
        m_unknown << itemName;
        return false;
    }
    if (run)
        connect(a, &QAction::triggered, this, [run = std::move(run)] { run(); });
    a->setVisible(true);
    if (QAction* button = m_toolButtons.value(itemName))
        button->setVisible(true);
    return true;
}

} // namespace zarn
