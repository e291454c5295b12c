#pragma once

#include "app/menutable.h"
#include "platform/commandregistry.h"

#include <QHash>
#include <QObject>
#include <QStringList>

class QMainWindow;
class QMenu;
class QToolBar;

namespace zarn {

// Builds the menu bar, the popup menu and the toolbar from the menu table,
// and runs each item's registered command. An item shows once its command
// is registered; its toolbar button triggers the same action.
class MenuCommands : public QObject, public CommandRegistry {
    Q_OBJECT
public:
    MenuCommands(QMainWindow& window, QToolBar& toolBar);

    bool registerCommand(const QString& itemName, std::function<void()> run) override;

    const MenuItems& items() const { return m_items; }
    QMenu* popUp() const { return m_popUp; }
    QAction* recentEntry(int index) const { return m_recent[size_t(index)]; }

    // By object name, for building and tests; the program keeps typed
    // pointers instead.
    QAction* action(const QString& name) const { return m_actions.value(name); }
    QMenu* menu(const QString& name) const { return m_menus.value(name); }
    // Names a subsystem registered that the table does not have.
    const QStringList& unknownRegistrations() const { return m_unknown; }

private:
    void addItem(const MenuEntry& e, QMenu* menu, QToolBar& toolBar);

    QHash<QString, QMenu*> m_menus;
    QHash<QString, QAction*> m_actions;
    QHash<QString, QAction*> m_toolButtons; // by the item's name
    QMenu* m_popUp = nullptr;
    MenuItems m_items;
    std::array<QAction*, kRecentFileEntries> m_recent {};
    QStringList m_unknown;
};

} // namespace zarn
