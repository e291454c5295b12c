#pragma once

#include <QString>

class QWidget;

namespace zarn {

// What a tool window needs of the main window.
class WindowHost {
public:
    virtual ~WindowHost() = default;
    // The main window closes registered windows in its fixed order.
    virtual void registerToolWindow(const QString& name, QWidget* window) = 0;
    // The parent for tool windows.
    virtual QWidget* mainWindow() = 0;
    // Shows `text` in the plain-text viewer; `caret` is an offset in the
    // viewer's own text (one per line break).
    virtual void showInViewer(const QString& caption, const QString& text, const QString& fontName,
        int pointSize, bool bold = false, int caret = 0)
        = 0;
};

} // namespace zarn
