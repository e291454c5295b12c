/*
 * Replaces Qt's accessible object for the application with one that also lists open context menus,
 * and announces when such a menu shows or hides. exposePopupMenu() installs the factory once per
 * process and puts an event filter on each menu it is given. Queries then reach
 * ApplicationAccessible, which builds its child list afresh each time, while PopupWatch sends the
 * events. Both sides use hasItem() to leave out menus that are reached through an item.
 */
#include "popupaccessibility.h"

#include <QAccessible>
#include <QAccessibleObject>
#include <QApplication>
#include <QEvent>
#include <QMenu>
#include <QMenuBar>
#include <QWindow>

namespace zarn {

namespace {

// A menu reached through an item of a menu bar or of another menu.
bool hasItem(const QMenu& menu)
{
    const QAction* item = menu.menuAction();
    // The menu's own action is associated with whatever shows it as an item. Only menus and menu
    // bars count here, so a menu whose action sits on another kind of object still passes for a
    // context menu.
    for (const QObject* o : item->associatedObjects())
        if (qobject_cast<const QMenu*>(o) || qobject_cast<const QMenuBar*>(o))
            return true;
    return false;
}

// The application as Qt presents it, with the open context menus after the
// windows.
class ApplicationAccessible : public QAccessibleObject {
public:
    ApplicationAccessible()
        : QAccessibleObject(qApp)
    {
    }

    QWindow* window() const override { return nullptr; }
    QAccessibleInterface* parent() const override { return nullptr; }
    int childCount() const override { return int(children().size()); }
    QAccessibleInterface* child(int index) const override
    {
        // The list may have changed since childCount() was asked, so an index out of range gives
        // null.
        const QObjectList kids = children();
        return index >= 0 && index < kids.size() ? QAccessible::queryAccessibleInterface(kids.at(index))
                                                 : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        return child ? int(children().indexOf(child->object())) : -1;
    }
    QAccessibleInterface* focusChild() const override
    {
        if (QWindow* w = QGuiApplication::focusWindow())
            return w->accessibleRoot();
        return nullptr;
    }
    QString text(QAccessible::Text t) const override
    {
        switch (t) {
        case QAccessible::Name:
            return QGuiApplication::applicationName();
        case QAccessible::Description:
            return QGuiApplication::applicationFilePath();
        default:
            return {};
        }
    }
    QAccessible::Role role() const override { return QAccessible::Application; }
    QAccessible::State state() const override { return {}; }

private:
    static QObjectList children()
    {
        QObjectList windows;
        QObjectList menus;
        for (QWindow* w : QGuiApplication::topLevelWindows()) {
            if (w->type() == Qt::Desktop)
                continue;
            // For a widget's window the root's object is the widget, not the QWindow, which is
            // what lets the cast to QMenu below succeed.
            QAccessibleInterface* root = w->accessibleRoot();
            QObject* o = root ? root->object() : nullptr;
            if (!o)
                continue;
            // Popups that are not menus, such as a combo box's list, stay out.
            if (w->type() != Qt::Popup)
                windows << o;
            else if (const auto* menu = qobject_cast<const QMenu*>(o);
                     menu && menu->isVisible() && !hasItem(*menu))
                menus << o;
        }
        // With the menus last, opening one leaves the windows' indexes alone: with two windows at
        // 0 and 1, the menu becomes 2.
        return windows + menus;
    }
};

QAccessibleInterface* applicationFactory(const QString& className, QObject* object)
{
    // Qt asks again with each base class's name; only the application's own class is answered, and
    // null leaves the rest to other factories.
    if (object == qApp && className == QLatin1String(qApp->metaObject()->className()))
        return new ApplicationAccessible;
    return nullptr;
}

// Tells the bus that a context menu joined or left the application's
// children, so a screen reader that keeps the tree reads it again.
class PopupWatch : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        const bool shown = e->type() == QEvent::Show;
        if ((shown || e->type() == QEvent::Hide) && QAccessible::isActive()) {
            auto* menu = qobject_cast<QMenu*>(watched);
            if (menu && !hasItem(*menu)) {
                // The QMenu itself may live on while hidden; created and destroyed refer to its
                // place in the tree.
                QAccessibleEvent change(
                    menu, shown ? QAccessible::ObjectCreated : QAccessible::ObjectDestroyed);
                QAccessible::updateAccessibility(&change);
            }
        }
        // The event is only observed, so the menu still gets it.
        return false;
    }
};

} // namespace

void exposePopupMenu(QMenu& menu)
{
    static bool installed = false;
    if (!installed) {
        installed = true;
        QAccessible::installFactory(applicationFactory);
        // Qt's own application interface may be made already: the next
        // question gets ours.
        QAccessibleInterface* current = QAccessible::queryAccessibleInterface(qApp);
        // Qt caches one interface per object, and a cached one would keep the factory from being
        // asked.
        if (current && !dynamic_cast<ApplicationAccessible*>(current))
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(current));
    }
    // The filter is the menu's child and goes with it. Call this once per menu, since each call
    // adds a filter that sends its own events.
    menu.installEventFilter(new PopupWatch(&menu));
}

} // namespace zarn
