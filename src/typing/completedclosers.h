#pragma once

#include <QObject>
#include <QTextCursor>
#include <vector>

class QPlainTextEdit;

namespace zarn {

class ScriptDocument;
struct DocumentChange;

// The closers completion put into the text since the caret last moved by
// other means than typing (a key, a click, a command setting SelStart): a
// "}" or ")" typed right before one steps over it, and Backspace right after
// a completion takes the pair away. Each offset follows the edits before it
// and is forgotten when an edit takes its character; a caret move or a whole
// new text forgets them all.
class CompletedClosers : public QObject {
    Q_OBJECT
public:
    CompletedClosers(ScriptDocument& doc, QPlainTextEdit& view, QObject* parent = nullptr);

    void add(int offset);
    bool contains(int offset) const;
    void remove(int offset);
    void clear();
    int count() const { return int(m_offsets.size()); }

    // Whether the latest key completed a pair, the caret still between.
    bool justCompleted() const { return m_justCompleted; }
    void setJustCompleted(bool on) { m_justCompleted = on; }

    // Held while the key handler works: the caret moves of its own edits and
    // selections keep the record. Null holds nothing.
    class KeyScope {
    public:
        explicit KeyScope(CompletedClosers* closers);
        ~KeyScope();
        KeyScope(const KeyScope&) = delete;
        KeyScope& operator=(const KeyScope&) = delete;

    private:
        CompletedClosers* m_closers;
    };
    // Held while a completion types its closer: that key goes in as typed.
    class CompletingScope {
    public:
        explicit CompletingScope(CompletedClosers* closers);
        ~CompletingScope();
        CompletingScope(const CompletingScope&) = delete;
        CompletingScope& operator=(const CompletingScope&) = delete;

    private:
        CompletedClosers* m_closers;
    };
    bool completing() const { return m_completing > 0; }

private:
    void follow(const DocumentChange& change);
    void caretChanged();

    QPlainTextEdit& m_view;
    std::vector<int> m_offsets; // a handful at most: one per open completion
    // A cursor of our own where the view's was: Qt moves it through every
    // edit as it moves the view's, so a view cursor elsewhere has moved by
    // itself.
    QTextCursor m_followed;
    int m_keys = 0;
    int m_completing = 0;
    bool m_justCompleted = false;
};

} // namespace zarn
