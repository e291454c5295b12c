#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace zarn {

class TabsHost;

// The modeless command-character dialog; deleted when closed.
class dlgCmdChar : public QDialog {
    Q_OBJECT
public:
    explicit dlgCmdChar(TabsHost& host, QWidget* parent = nullptr);

    // Shows the dialog modeless and brings it forward.
    void showDialog();

    void txtInput_Change();
    void btnSave_Click();
    void btnAbort_Click();

    QLabel* Label1() const { return m_label1; }
    QLabel* Label2() const { return m_label2; }
    QLineEdit* txtInput() const { return m_txtInput; }
    QPushButton* btnSave() const { return m_btnSave; }
    QPushButton* btnAbort() const { return m_btnAbort; }

private:
    // Label and input show sCurrentChar; nothing left to save.
    void showCurrent();

    TabsHost& m_host;
    // The character as last shown or set.
    QString sCurrentChar;
    // Owned by the dialog as their Qt parent.
    QLabel* m_label1 = nullptr;
    QLabel* m_label2 = nullptr;
    QLineEdit* m_txtInput = nullptr;
    QPushButton* m_btnSave = nullptr;
    QPushButton* m_btnAbort = nullptr;
};

} // namespace zarn
