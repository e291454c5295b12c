#pragma once

#include "finder/finder.h"

#include <QAbstractTableModel>
#include <QDialog>
#include <QString>
#include <vector>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QTableView;

namespace zarn {

class CommandRegistry;
class FinderHost;

// The finder's rows: offsets into a kept copy of the searched text, their
// display built on demand so that a million rows cost no strings.
class FinderModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum class Layout { Parse, Groups };

    explicit FinderModel(QObject* parent = nullptr);

    void setParse(QString text, std::vector<finder::Row> rows);
    void setGroups(QString text, std::vector<finder::GroupRow> rows);
    Layout layout() const { return m_layout; }
    int positionColumn() const { return m_layout == Layout::Parse ? 1 : 2; }
    // Sorts by `column` as text, one stable ordinal order ignoring case;
    // `ascending` picks the direction.
    void sortBy(int column, bool ascending);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    // The full text of a cell, unclipped; group names live in the rows.
    QString cellText(int row, int column) const;

    Layout m_layout = Layout::Parse;
    QString m_text;
    std::vector<finder::Row> m_rows;
    std::vector<finder::GroupRow> m_groups;
};

// The multi-function finder window over the main window's document.
class frmCmdSyntaxChecker : public QDialog {
    Q_OBJECT
public:
    explicit frmCmdSyntaxChecker(FinderHost& host, QWidget* parent = nullptr);

    void btnSearch1_Click(); // Parse Current Doc
    void btnSearch2_Click(); // Go to Position
    void btnSearch6_Click(); // List Groups in Current Doc
    void sortColumn(int column);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Shows an "eep!" message over this window and takes the keyboard back after.
    void eep(const QString& prompt);
    void updateGoTo();
    // Each column as wide as its content within the list, Position last and whole.
    void fitColumns();

    FinderHost& m_host;
    FinderModel* m_model;
    QLineEdit* m_txtInput;
    QTableView* m_lvwList;
    QCheckBox* m_chkCaseSensitive;
    QCheckBox* m_chkExtendResult;
    QPushButton* m_btnSearch2;
    bool m_searched = false;
    bool m_ascending = false; // flipped before each sort: the first is ascending
};

// Registers "mnuDBDialog", which shows the window (made when none is open).
void installFinderCommand(CommandRegistry& registry, FinderHost& host);

} // namespace zarn
