#pragma once

#include <QRect>

class QPlainTextEdit;

namespace zarn::search {

// The rectangle of `editor`'s selection (of its caret when nothing is
// selected), in global coordinates.
QRect selectionRect(const QPlainTextEdit& editor);

// Scrolls `editor` so its selection lies clear of `cover`, a window over it
// in global coordinates: above or below the window, on the side of the view
// with room, the nearer one first. Leaves the view as it was when the
// selection is clear already or neither side can take it.
void scrollSelectionClear(QPlainTextEdit& editor, const QRect& cover);

} // namespace zarn::search
