#include "search/keepclear.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCursor>
#include <algorithm>

namespace zarn::search {

QRect selectionRect(const QPlainTextEdit& editor)
{
    const QTextCursor selection = editor.textCursor();
    QTextCursor from(selection);
    from.setPosition(selection.selectionStart());
    QTextCursor to(selection);
    to.setPosition(selection.selectionEnd());
    const QRect r = editor.cursorRect(from).united(editor.cursorRect(to));
    return r.translated(editor.viewport()->mapToGlobal(QPoint()));
}

void scrollSelectionClear(QPlainTextEdit& editor, const QRect& cover)
{
    QRect match = selectionRect(editor);
    if (!match.intersects(cover))
        return;
    const QRect view(editor.viewport()->mapToGlobal(QPoint()), editor.viewport()->size());
    struct Side {
        int step; // of the scroll bar, which counts lines
        int room; // between the window and the view's edge
        int move; // pixels the match must travel
    };
    // A growing scroll value moves the text up, so the match goes above the window.
    Side sides[] = {
        { 1, cover.top() - view.top(), match.bottom() - cover.top() + 1 },
        { -1, view.bottom() - cover.bottom(), cover.bottom() - match.top() + 1 },
    };
    if (sides[1].move < sides[0].move)
        std::swap(sides[0], sides[1]);
    QScrollBar* bar = editor.verticalScrollBar();
    const int start = bar->value();
    for (const Side& side : sides) {
        if (side.room < match.height())
            continue;
        bar->setValue(start);
        // Line by line: lines differ in height, so the distance in lines is not known.
        for (;;) {
            const int before = bar->value();
            bar->setValue(before + side.step);
            if (bar->value() == before)
                break;
            match = selectionRect(editor);
            if (!match.intersects(cover)) {
                if (view.contains(match))
                    return;
                break;
            }
        }
    }
    bar->setValue(start);
}

} // namespace zarn::search
