#pragma once

#include "tools/completion.h"

#include <QDateTime>
#include <QHash>
#include <QLabel>
#include <QObject>
#include <QTimer>
#include <QWidget>
#include <optional>

class QListView;

namespace zarn {

class AssistHost;
class CompletionModel;
struct KeyDownArgs;
struct KeyPressArgs;

// The completion list: a window that never takes the focus or activates,
// so keys go on reaching the editor, which hands it the keys that choose.
class CompletionList : public QWidget {
    Q_OBJECT
public:
    explicit CompletionList(QWidget* parent = nullptr);
    ~CompletionList() override;
    // The entries rows are taken from, measured once (again when the list's
    // font changes).
    void setCatalogue(const std::vector<completion::Entry>& entries, std::optional<QChar> command);
    // Rows of name and syntax line, indices into the catalogue; the first
    // one chosen. Resizes only when the size changes.
    void setRows(const std::vector<int>& rows);
    int count() const;
    int currentRow() const;
    // Clamped to the rows; tells the accessibility bus.
    void choose(int row);
    void step(int rows);
    int pageRows() const;
    // Shown at `at`, or out of sight: closing keeps the window mapped where
    // the window system lets one be placed, as mapping it again costs a key
    // more than the rest of it. The bus hears it shown and hidden either way.
    void present(QPoint at);
    void withdraw();
    bool isOpen() const { return m_open; }
    QListView* list() const { return m_list; }
    QLabel* help() const { return m_help; }

signals:
    void accepted(int row);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void showHelpOf(int row);

    CompletionModel* m_model;
    QListView* m_list;
    QLabel* m_help;
    int m_rowHeight = 0;
    bool m_open = false;
};

// Completion and syntax hints from the help file, and help for the word at
// the caret, over the main window's editor.
class HelpAssist : public QObject {
    Q_OBJECT
public:
    HelpAssist(AssistHost& host, QObject* parent = nullptr);
    ~HelpAssist() override;

    // Off: no list and no hint.
    void setEnabled(bool on);
    bool enabled() const { return m_enabled; }

    // After the key rules: the keys that go to the list while it shows,
    // and the hint's Escape.
    void keyDown(KeyDownArgs& key);
    void keyPress(const KeyPressArgs& key);

    // Complete Word: the list at any word, accepted by Enter too.
    void completeWord();
    // The hint for where the caret is, even after Escape hid it.
    void showHint();
    // The help of the command or procedure at the caret in the viewer.
    void helpForWord();

    bool listShown() const;
    CompletionList* list() const { return m_list; }
    QLabel* hint() const { return m_hint; }
    void closeList();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::optional<QChar> command() const;
    // The entries, read again when the file's size or time changed.
    const std::vector<completion::Entry>& entries();
    QString lineBeforeCaret(int* lineStart) const;
    void afterEdit();
    void caretMoved();
    void openList(const completion::Word& word, int lineStart, bool onDemand);
    void narrow();
    void accept(int row);
    void updateHint();
    void hideHint();

    AssistHost& m_host;
    bool m_enabled = true;
    CompletionList* m_list;
    QLabel* m_hint;
    QTimer m_hintTimer;
    // The help file as last read.
    QString m_path;
    qint64 m_size = -1;
    QDateTime m_time;
    QStringList m_lines;
    std::vector<completion::Entry> m_entries;
    bool m_catalogueStale = true; // the list has not measured m_entries
    std::optional<QChar> m_catalogueFor;
    QHash<QString, int> m_byTypedName; // for m_namesFor
    std::optional<QChar> m_namesFor;
    // The list's word, in document offsets.
    int m_wordStart = 0;
    QString m_word;
    bool m_onDemand = false;
    std::vector<int> m_rows;
    bool m_keyPending = false;
    bool m_accepting = false;
    int m_hintDismissed = -1; // the command start Escape hid the hint at
    bool m_hintForced = false;
};

} // namespace zarn
