/*
 * Turns the rows of the menu table into live menus, items and toolbar buttons. The constructor
 * makes the empty menus, registerCommand() collects what each item is to run, and build() walks
 * the table once and passes its rows to addItem(). The collected commands end up in the actions'
 * own connections, so the order is fixed: register first, build after. A toolbar button has no
 * command of its own and goes through its item's action.
 */
#include "menucommands.h"

#include <QAction>
#include <QFile>
#include <QImageReader>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>

// Outside any namespace: the macro declares the resource's initialiser. The
// icons live in a static library, whose resources a program must register.
static void initIconResources()
{
    Q_INIT_RESOURCE(icons);
}

namespace zarn {

namespace {

// Our own drawing where SVG can be read, else the style's stand-in.
QIcon toolIcon(const MenuEntry& e, const QStyle& style)
{
    // Asked once and kept, as the answer depends on the image plugins at hand. A toolKey of "Find"
    // gives the path ":/icons/Find.svg".
    static const bool svg = QImageReader::supportedImageFormats().contains("svg");
    const QString path = QStringLiteral(":/icons/%1.svg").arg(QLatin1String(e.toolKey));
    if (svg && QFile::exists(path))
        return QIcon(path);
    return style.standardIcon(e.toolIcon);
}

} // namespace

MenuCommands::MenuCommands(QMainWindow& window, QToolBar& toolBar)
    : QObject(&window)
    , m_toolBar(toolBar)
{
    initIconResources();
    for (const TopMenu& t : topMenus()) {
        const QString name = QString::fromLatin1(t.name);
        // The popup gets the window as its owner but no place in the menu bar. Both kinds go into
        // m_menus, where build() looks them up by name.
        QMenu* m = name == QLatin1String(kPopUpMenu)
            ? new QMenu(QString::fromLatin1(t.caption), &window)
            : window.menuBar()->addMenu(QString::fromLatin1(t.caption));
        m->setObjectName(name);
        m_menus.insert(name, m);
    }
    m_popUp = m_menus.value(QLatin1String(kPopUpMenu));
}

bool MenuCommands::registerCommand(const QString& itemName, std::function<void()> run)
{
    const auto inTable
        = [&itemName](const MenuEntry& e) { return !e.isSeparator() && itemName == QLatin1String(e.name); };
    const auto table = menuTable();
    // A separator's name is refused like an unknown one. After build() no name is accepted, since
    // its item has already been made or left out.
    if (m_built || std::none_of(table.begin(), table.end(), inTable)) {
        qWarning("No menu item %s to register a command for", qPrintable(itemName));
        m_unknown << itemName;
        return false;
    }
    // Registering a name twice keeps the later command.
    m_commands.insert(itemName, std::move(run));
    return true;
}

void MenuCommands::build()
{
    if (m_built)
        return;
    m_built = true;
    for (const MenuEntry& e : menuTable()) {
        // Separators go in whether or not the items around them have commands.
        if (e.isSeparator() || m_commands.contains(QLatin1String(e.name)))
            addItem(e, m_menus.value(QString::fromLatin1(e.menu)));
    }
    m_commands.clear();
}

void MenuCommands::addItem(const MenuEntry& e, QMenu* menu)
{
    Q_ASSERT(menu);
    if (e.isSeparator()) {
        QAction* s = menu->addSeparator();
        if (e.name)
            s->setObjectName(QString::fromLatin1(e.name));
        s->setProperty("beyondParts", e.beyondParts);
        return;
    }
    const QString name = QString::fromLatin1(e.name);
    auto* a = new QAction(QString::fromUtf8(e.caption), menu);
    a->setObjectName(name);
    a->setProperty("beyondParts", e.beyondParts);
    if (e.keyUse != KeyUse::None) {
        a->setShortcut(QKeySequence(QString::fromLatin1(e.keys)));
        a->setShortcutContext(Qt::WindowShortcut);
    }
    a->setCheckable(e.checkable);
    a->setChecked(e.checked);
    a->setEnabled(e.enabled);
    // An empty function leaves the item in its menu with nothing connected.
    if (std::function<void()> run = m_commands.value(name))
        connect(a, &QAction::triggered, this, [this, run = std::move(run)] {
            ++m_running;
            run();
            --m_running;
        });
    menu->addAction(a);
    m_actions.insert(name, a);
    if (e.typed)
        m_items.*e.typed = a;
    // "mnuRecentFiles3" fills m_recent[3]; a name outside the series matches no index.
    for (int i = 0; i < kRecentFileEntries; ++i)
        if (name == QStringLiteral("mnuRecentFiles%1").arg(i))
            m_recent[size_t(i)] = a;

    if (!e.toolKey)
        return;
    const QString key = QString::fromLatin1(e.toolKey);
    const QString tip = QString::fromUtf8(e.toolTip);
    QAction* button = m_toolBar.addAction(toolIcon(e, *m_toolBar.style()), tip);
    button->setObjectName(key);
    button->setToolTip(tip);
    if (QWidget* w = m_toolBar.widgetForAction(button)) {
        w->setObjectName(key);
        w->setAccessibleName(tip);
    }
    // A failing command stops where it failed; the toolbar reports nothing.
    connect(button, &QAction::triggered, a, [a] {
        try {
            a->trigger();
        } catch (...) {
        }
    });
}

} // namespace zarn
