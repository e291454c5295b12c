#pragma once

#include "document/scriptdocument.h"
#include "platform/richsurface.h"

#include <QImage>
#include <QTextCursor>
#include <cstdlib>

namespace zarntest {

inline int colorDistance(QColor a, QColor b)
{
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

// The colour of the glyph of the character at `offset` as the view paints it
// now: the pixel of its cell farthest from the cell's background, which for
// a glyph's stroke is its colour itself, antialiased edges aside.
inline QColor glyphInk(zarn::RichSurface& view, int offset)
{
    const QImage image = view.viewport()->grab().toImage();
    const zarn::ScriptDocument& doc = view.script();
    QTextCursor c(doc.textDocument());
    c.setPosition(doc.toPosition(offset));
    const QRect left = view.cursorRect(c);
    c.setPosition(doc.toPosition(offset) + 1);
    const QRect right = view.cursorRect(c);
    const QRect cell(
        left.left() + 1, left.top() + 2, std::max(2, right.left() - left.left() - 2), left.height() - 4);
    const QColor ground = image.pixelColor(cell.topLeft());
    QColor ink = ground;
    for (int y = cell.top(); y <= cell.bottom(); ++y)
        for (int x = cell.left(); x <= cell.right(); ++x)
            if (image.valid(x, y)
                && colorDistance(image.pixelColor(x, y), ground) > colorDistance(ink, ground))
                ink = image.pixelColor(x, y);
    return ink;
}

} // namespace zarntest
