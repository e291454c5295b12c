#pragma once

#include <QDialog>
#include <optional>

class QComboBox;
class QLabel;
class QPushButton;

namespace zarn {

class TabsHost;

// The tab width `text` asks for: plain digits worth 0 to 255, blanks around
// them allowed; nullopt for anything else.
std::optional<int> parseTabWidth(const QString& text);

// The modeless tab-width dialog; deleted when closed.
class dlgSetTabs : public QDialog {
    Q_OBJECT
public:
    explicit dlgSetTabs(TabsHost& host, QWidget* parent = nullptr);

    // Shows the dialog modeless and brings it forward.
    void showDialog();
    // Shows `n` in the field with the whole text selected, so typing replaces it.
    void SetTabCurrent(int n);

    void OKButton_Click();
    void CancelButton_Click();

    QLabel* Label1() const { return m_label1; }
    QComboBox* cmbSetTabs() const { return m_cmbSetTabs; }
    QPushButton* OKButton() const { return m_okButton; }
    QPushButton* CancelButton() const { return m_cancelButton; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void selectField();
    void fitField();

    TabsHost& m_host;
    // Owned by the dialog as their Qt parent.
    QLabel* m_label1 = nullptr;
    QComboBox* m_cmbSetTabs = nullptr;
    QPushButton* m_okButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
};

} // namespace zarn
