#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace zarn {

// The modeless character/code calculator: each box follows the other.
class frmToolsAscChar : public QDialog {
    Q_OBJECT
public:
    explicit frmToolsAscChar(QWidget* parent = nullptr);
    void showDialog();

private:
    void txtAsc_Change();
    void txtChar_Change();

    QLineEdit* m_txtChar = nullptr;
    QLineEdit* m_txtAsc = nullptr;
    QLabel* m_label1 = nullptr;
    QLabel* m_label2 = nullptr;
    QPushButton* m_btnClose = nullptr;
    // Set while one box rewrites the other, so a rewrite never echoes back.
    bool m_updating = false;
};

} // namespace zarn
