#pragma once

#include <QDialog>

namespace zarn {

class CommandRegistry;
class ToolsHost;

// Ten colour buttons, each inserting its ANSI procedure call at the caret.
class frmToolsAnsiProcs : public QDialog {
    Q_OBJECT
public:
    explicit frmToolsAnsiProcs(ToolsHost& host, QWidget* parent = nullptr);
    void showDialog();

private:
    void cmdAnsi_Click(int index);

    ToolsHost& m_host;
};

// "mnuTools_AnsiProcs" and "mnuAscChrCalc".
void installToolWindowCommands(CommandRegistry& registry, ToolsHost& host);

} // namespace zarn
