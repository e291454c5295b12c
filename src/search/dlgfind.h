#pragma once

#include "search/findrules.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace zarn {

class CommandRegistry;
class SearchHost;

// The modeless Find dialog; deleted when closed. While it is open the
// main window's Find Next repeats its search.
class dlgFind : public QDialog {
    Q_OBJECT
public:
    explicit dlgFind(SearchHost& host, QWidget* parent = nullptr);
    ~dlgFind() override;

    // Shows the dialog modeless and brings it forward.
    void showDialog();

    void dlgFind_FindNext();
    // Shift+F3: the same search towards the start, wrapping at the start.
    void findPrevious();
    void btnOrigin_Click();

    QLineEdit* txtFind() const { return m_txtFind; }
    QPushButton* btnCancelButton() const { return m_btnCancel; }
    QCheckBox* chkWholeWord() const { return m_chkWholeWord; }
    QCheckBox* chkMatchCase() const { return m_chkMatchCase; }
    QPushButton* btnFindNext() const { return m_btnFindNext; }
    QPushButton* btnOrigin() const { return m_btnOrigin; }

private:
    void txtFind_Change();
    void disableFindNext();
    // False, with the hint put in the box, when there is nothing to search.
    bool hasSearchText();
    // Selects a search's result, or beeps; the next search starts behind it.
    void showResult(int result, int length);

    SearchHost& m_host;
    search::FindState m_state;
    bool m_findNextEnabled = false;
    // Owned by the dialog as their Qt parent.
    QLineEdit* m_txtFind = nullptr;
    QPushButton* m_btnCancel = nullptr;
    QCheckBox* m_chkWholeWord = nullptr;
    QCheckBox* m_chkMatchCase = nullptr;
    QPushButton* m_btnFindNext = nullptr;
    QPushButton* m_btnOrigin = nullptr;
};

// Registers Edit > Find ("mnuFind"), Find Next ("mnuFindNext") and Find
// Previous ("mnuFindPrevious").
void installFindCommands(CommandRegistry& registry, SearchHost& host);

} // namespace zarn
