#pragma once

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace zarn {

class CommandRegistry;
class SearchHost;

// The modeless Replace dialog: steps through matches asking about each one,
// or replaces every match at once. Deleted when closed.
class dlgReplace : public QDialog {
    Q_OBJECT
public:
    explicit dlgReplace(SearchHost& host, QWidget* parent = nullptr);

    // Shows the dialog modeless and brings it forward.
    void showDialog();

    // Index 0 steps forward, 1 backward.
    void btnStep_Click(int index);
    void btnReplaceAll_Click();
    void btnOrigin_Click();
    void CancelButton_Click();

    int origin() const { return m_origin; }

    QLabel* Label1() const { return m_label1; }
    QLabel* Label2() const { return m_label2; }
    QLineEdit* txtFindString() const { return m_txtFindString; }
    QLineEdit* txtReplaceString() const { return m_txtReplaceString; }
    QCheckBox* chkCase() const { return m_chkCase; }
    QPushButton* btnStep0() const { return m_btnStep0; }
    QPushButton* btnStep1() const { return m_btnStep1; }
    QPushButton* btnReplaceAll() const { return m_btnReplaceAll; }
    QPushButton* btnOrigin() const { return m_btnOrigin; }
    QPushButton* CancelButton() const { return m_cancelButton; }

private:
    // False (with a hint in the field) when there is nothing to search for.
    bool haveSearch();
    // Offers the window at `at`; false when the user cancels. Sets `replaced`.
    bool offer(int at, int length, bool* replaced);

    SearchHost& m_host;
    int m_origin = 0;
    // Owned by the dialog as their Qt parent.
    QLabel* m_label1 = nullptr;
    QLabel* m_label2 = nullptr;
    QLineEdit* m_txtFindString = nullptr;
    QLineEdit* m_txtReplaceString = nullptr;
    QCheckBox* m_chkCase = nullptr;
    QPushButton* m_btnStep0 = nullptr;
    QPushButton* m_btnStep1 = nullptr;
    QPushButton* m_btnReplaceAll = nullptr;
    QPushButton* m_btnOrigin = nullptr;
    QPushButton* m_cancelButton = nullptr;
};

// Registers "mnuReplace".
void installReplaceCommands(CommandRegistry& registry, SearchHost& host);

} // namespace zarn
