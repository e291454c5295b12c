/*
 * Connects two menu commands to their modeless dialogs, creating each dialog on demand and reusing
 * it while it is open. Each handler shares a QPointer across its calls, which turns null once the
 * dialog is deleted. The handlers hold the host by reference, so it must outlive them.
 */
#include "typing/tabcommands.h"

#include "platform/commandregistry.h"
#include "typing/dlgcmdchar.h"
#include "typing/dlgsettabs.h"
#include "typing/tabshost.h"

#include <QPointer>
#include <memory>

namespace zarn {

namespace {

void mnuSetTabs_Click(TabsHost& host, QPointer<dlgSetTabs>& dlg)
{
    if (!dlg) {
        dlg = new dlgSetTabs(host, host.mainWindow());
        host.registerToolWindow(QStringLiteral("dlgSetTabs"), dlg);
    }
    // The width is filled in after showing, on every call, so an open dialog also gets the host's
    // current value, with the field focused and selected for typing.
    dlg->showDialog();
    dlg->SetTabCurrent(host.tabWidth());
}

void mnuSetCommandCharacter_Click(TabsHost& host, QPointer<dlgCmdChar>& dlg)
{
    if (!dlg) {
        dlg = new dlgCmdChar(host, host.mainWindow());
        host.registerToolWindow(QStringLiteral("dlgCmdChar"), dlg);
    }
    dlg->showDialog();
}

} // namespace

void installTabCommands(CommandRegistry& registry, TabsHost& host)
{
    // Each dialog deletes itself when closed; the pointer tells whether one is open.
    auto tabs = std::make_shared<QPointer<dlgSetTabs>>();
    registry.registerCommand(QStringLiteral("mnuSetTabs"), [&host, tabs] { mnuSetTabs_Click(host, *tabs); });
    auto cmdChar = std::make_shared<QPointer<dlgCmdChar>>();
    registry.registerCommand(QStringLiteral("mnuSetCommandCharacter"),
        [&host, cmdChar] { mnuSetCommandCharacter_Click(host, *cmdChar); });
}

} // namespace zarn
