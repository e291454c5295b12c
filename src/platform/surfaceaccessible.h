#pragma once

#include "document/offsetmap.h"

#include <QAccessibleWidget>
#include <QTextCursor>
#include <utility>

namespace zarn {

class RichSurface;
class ScriptDocument;

// The surface on the accessibility bus. It answers as Qt's own plain-text
// edit interface does (role, name, state, text, boundaries, selection, caret,
// edits), in positions of the text (one per paragraph break, none for a soft
// break), but places characters where the view draws them: Qt's interface
// takes the plain-text layout's block positions for the document's and
// subtracts the scroll bar's value, a line count, as pixels.
class SurfaceAccessible : public QAccessibleWidget,
                          public QAccessibleTextInterface,
                          public QAccessibleEditableTextInterface {
public:
    explicit SurfaceAccessible(RichSurface* surface);

    // Registers the factory once; every RichSurface calls it before it is
    // built, so no other interface is ever cached for one.
    static void install();

    QAccessible::State state() const override;
    QString text(QAccessible::Text t) const override;
    void setText(QAccessible::Text t, const QString& text) override;
    void* interface_cast(QAccessible::InterfaceType t) override;

    void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
    int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    QString text(int startOffset, int endOffset) const override;
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
        int* endOffset) const override;
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
        int* endOffset) const override;
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
        int* endOffset) const override;
    int characterCount() const override;
    // In screen coordinates: from the caret rectangle before the character
    // to the one after it; at the end, the caret's own rectangle.
    QRect characterRect(int offset) const override;
    // The character under a screen point in the view, -1 outside it.
    int offsetAtPoint(const QPoint& point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;
    QString attributes(int offset, int* startOffset, int* endOffset) const override;

    void deleteText(int startOffset, int endOffset) override;
    void insertText(int offset, const QString& text) override;
    void replaceText(int startOffset, int endOffset, const QString& text) override;

private:
    RichSurface* surface() const;
    const ScriptDocument& doc() const;
    int positionOf(int viewPosition) const;
    void moveTo(QTextCursor& c, int position, OffsetMap::Inside side,
        QTextCursor::MoveMode mode = QTextCursor::MoveAnchor) const;
    QTextCursor cursorAt(int position, OffsetMap::Inside side) const;
    QTextCursor rangeCursor(int startOffset, int endOffset) const;
    // In positions of the text.
    std::pair<int, int> unitAt(const QTextCursor& c, QAccessible::TextBoundaryType type) const;
    std::pair<int, int> sentenceAt(int lineStart, int lineEnd, int position) const;
};

} // namespace zarn
