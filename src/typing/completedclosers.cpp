/*
 * Keeps a list of text offsets in step with the document. Each change shifts the offsets behind it
 * and drops those inside the removed range, while a caret move that no edit explains empties the
 * list. The two scope classes raise counters for as long as they live, and a raised key counter
 * stops caret moves from clearing.
 */
#include "completedclosers.h"

#include "document/scriptdocument.h"

#include <QPlainTextEdit>
#include <algorithm>

namespace zarn {

CompletedClosers::CompletedClosers(ScriptDocument& doc, QPlainTextEdit& view, QObject* parent)
    : QObject(parent)
    , m_view(view)
    , m_followed(view.textCursor())
{
    connect(&doc, &ScriptDocument::changed, this, &CompletedClosers::follow);
    connect(&view, &QPlainTextEdit::cursorPositionChanged, this, &CompletedClosers::caretChanged);
}

void CompletedClosers::add(int offset)
{
    if (!contains(offset))
        m_offsets.push_back(offset);
}

bool CompletedClosers::contains(int offset) const
{
    return std::find(m_offsets.begin(), m_offsets.end(), offset) != m_offsets.end();
}

void CompletedClosers::remove(int offset)
{
    std::erase(m_offsets, offset);
}

void CompletedClosers::clear()
{
    m_offsets.clear();
    m_justCompleted = false;
}

void CompletedClosers::follow(const DocumentChange& change)
{
    if (change.wholeContent) {
        clear();
        return;
    }
    // With position 4, removed 2 and added 5, `end` is 6: offset 10 becomes 13, offset 5 is
    // dropped and offset 3 stays.
    const int end = change.position + change.removed;
    std::vector<int> kept;
    for (int offset : m_offsets) {
        // Text put in right before a closer pushes it on.
        if (offset >= end)
            kept.push_back(offset + change.added - change.removed);
        else if (offset < change.position)
            kept.push_back(offset);
    }
    m_offsets = std::move(kept);
}

void CompletedClosers::caretChanged()
{
    const QTextCursor now = m_view.textCursor();
    const bool byEdit = now.position() == m_followed.position() && now.anchor() == m_followed.anchor();
    // Taken over even during a key, so the next comparison starts from the present caret.
    m_followed = now;
    if (!byEdit && m_keys == 0)
        clear();
}

CompletedClosers::KeyScope::KeyScope(CompletedClosers* closers)
    : m_closers(closers)
{
    // A count and not a flag, because scopes nest when a completion types its closer through the
    // key handler.
    if (m_closers)
        ++m_closers->m_keys;
}

CompletedClosers::KeyScope::~KeyScope()
{
    if (m_closers)
        --m_closers->m_keys;
}

CompletedClosers::CompletingScope::CompletingScope(CompletedClosers* closers)
    : m_closers(closers)
{
    if (m_closers)
        ++m_closers->m_completing;
}

CompletedClosers::CompletingScope::~CompletingScope()
{
    if (m_closers)
        --m_closers->m_completing;
}

} // namespace zarn
