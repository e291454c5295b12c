#pragma once

#include <QDialog>
#include <QStringList>
#include <optional>

class QListWidget;
class QPushButton;

namespace zarn {

class CommandRegistry;
class PickerHost;

// The list of the help file's commands and procedures: inserts an item at
// the caret in its token's colour, or shows its help in the viewer.
class frmToolsCmdProcPicker : public QDialog {
    Q_OBJECT
public:
    explicit frmToolsCmdProcPicker(PickerHost& host, QWidget* parent = nullptr);

    // The list takes the editor's current font, white on black.
    void Setup();
    void btnLoadInfo_Click();
    void btnInsert_Click();
    void btnDisplayHelp_Click();

    QListWidget* lstList() const { return m_list; }
    QPushButton* btnDisplayHelp() const { return m_displayHelp; }
    QPushButton* btnInsert() const { return m_insert; }
    QPushButton* btnLoadInfo() const { return m_load; }
    QPushButton* btnHide() const { return m_hide; }

private:
    QString helpPath() const;
    // The help file's lines; nothing, after saying why, when it is missing or
    // cannot be read.
    std::optional<QStringList> readHelp() const;
    QString selectedItem() const;
    void insertPickedItem(const QString& item);

    PickerHost& m_host;
    QListWidget* m_list;
    QPushButton* m_displayHelp;
    QPushButton* m_insert;
    QPushButton* m_load;
    QPushButton* m_hide;
};

// "mnuCmdProcPicker": shows the picker (a new one after it was closed) and
// sets its font.
void installPickerCommand(CommandRegistry& registry, PickerHost& host);

} // namespace zarn
