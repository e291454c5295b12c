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
// and runs each item's registered command. Commands are registered first;
// build() then makes the items whose command is registered, in the table's
// order, so an item of a command not built yet is not there at all (not
// even for the accessibility bus). A toolbar button triggers its item.
class MenuCommands : public QObject, public CommandRegistry {
    Q_OBJECT
public:
    MenuCommands(QMainWindow& window, QToolBar& toolBar);

    // Before build(); false for a name the table does not have, or after.
    bool registerCommand(const QString& itemName, std::function<void()> run) override;
    void build();

    const MenuItems& items() const { return m_items; }
    QMenu* popUp() const { return m_popUp; }
    QAction* recentEntry(int index) const { return m_recent[size_t(index)]; }

    // By object name, for building and tests; the program keeps typed
    // pointers instead.
    QAction* action(const QString& name) const { return m_actions.value(name); }
    QMenu* menu(const QString& name) const { return m_menus.value(name); }
    // Names a subsystem registered that the table does not have.
    const QStringList& unknownRegistrations() const { return m_unknown; }
    // Whether a menu or toolbar command is under way (one may run an event
    // loop: a dialog, a progress display).
    bool commandRunning() const { return m_running > 0; }

private:
    void addItem(const MenuEntry& e, QMenu* menu);

    QToolBar& m_toolBar;
    QHash<QString, std::function<void()>> m_commands;
    bool m_built = false;
    int m_running = 0;

    QHash<QString, QMenu*> m_menus;
    QHash<QString, QAction*> m_actions;
    QMenu* m_popUp = nullptr;
    MenuItems m_items;
    std::array<QAction*, kRecentFileEntries> m_recent {};
    QStringList m_unknown;
};

} // namespace zarn
