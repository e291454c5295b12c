#pragma once

#include <QImage>
#include <QList>
#include <QRect>
#include <QString>

struct _XDisplay;

namespace zarntest {

// A window that stands directly on the root. With no window manager running
// the program's own windows are the root's children, unframed.
struct TopWindow {
    unsigned long id = 0;
    QString title;
    QRect geometry; // on the screen
    bool viewable = false;
    bool popup = false; // override-redirect: menus and tool tips
};

// A client of an X display that finds, focuses and grabs windows the way a
// user sees them. Input goes through xdotool; this only looks.
class XConnection {
public:
    explicit XConnection(const QString& display); // ":N"; empty takes $DISPLAY
    ~XConnection();
    XConnection(const XConnection&) = delete;
    XConnection& operator=(const XConnection&) = delete;

    bool isOpen() const { return m_display != nullptr; }
    // Bottom to top, as stacked.
    QList<TopWindow> topWindows() const;
    // Hands the keyboard to `id`, as a window manager would on a click.
    void focus(unsigned long id) const;
    // The window's pixels; a null image when it is not viewable.
    QImage grab(unsigned long id) const;
    // The screen as shown. The root's own image leaves override-redirect
    // windows black on Xvfb, so each viewable window is laid over it.
    QImage grabScreen() const;

private:
    QImage grabArea(unsigned long drawable, const QRect& area) const;

    _XDisplay* m_display = nullptr;
};

} // namespace zarntest
