#pragma once

#include "platform/richsurface.h"

#include <QWidget>

namespace zarn {

// Moves the tool window `w` to 400 twips right of and 1600 twips below the
// top-left corner of `mainWindow`, where every tool dialog opens; nothing
// without a main window.
inline void placeBelowMainWindow(QWidget& w, const QWidget* mainWindow)
{
    if (!mainWindow)
        return;
    const QPoint corner = mainWindow->frameGeometry().topLeft();
    w.move(corner.x() + qRound(400 / RichSurface::twipsPerPixelX()),
        corner.y() + qRound(1600 / RichSurface::twipsPerPixelY()));
}

} // namespace zarn
