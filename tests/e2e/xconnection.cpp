/*
 * Wraps one Xlib connection for listing, focusing and grabbing windows. With no display open the
 * queries give an empty list or a null image, and a window that cannot be read is skipped or gives
 * a null image, so callers can simply ask again. Grabs meet in grabArea, which fetches the raw
 * XImage and has toQImage convert it. grabScreen joins the two sides: it takes the stacking order
 * from topWindows and paints each window's grab over the root's.
 */
#include "xconnection.h"

#include <QPainter>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cstring>

namespace zarntest {

namespace {

// A window can vanish between listing and reading it; that is no failure
// of ours, and Xlib's default handler would end the process.
int ignoreXError(Display*, XErrorEvent*)
{
    // Xlib ignores this value; the failed call shows it by its own zero or null result, which the
    // callers test.
    return 0;
}

// Counts the zero bits below the lowest set bit: 0xff00 gives 8. A zero mask gives 0; without that
// test the loop would not end.
int shiftOf(unsigned long mask)
{
    int shift = 0;
    while (mask != 0 && (mask & 1) == 0) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

// Scales a colour field of any width to 0..255. With mask 0xf800 the shift is 11 and max is 31, so
// a field value of 16 becomes 16 * 255 / 31 = 131.
int channel(unsigned long pixel, unsigned long mask)
{
    // A zero mask would make max 0 and the division below fail.
    if (mask == 0)
        return 0;
    const unsigned long max = mask >> shiftOf(mask);
    return int(((pixel & mask) >> shiftOf(mask)) * 255 / max);
}

QImage toQImage(XImage* x)
{
    QImage img(x->width, x->height, QImage::Format_RGB32);
    const bool plain32 = x->bits_per_pixel == 32 && x->red_mask == 0xff0000 && x->green_mask == 0xff00
        && x->blue_mask == 0xff && x->byte_order == LSBFirst;
    for (int y = 0; y < x->height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        if (plain32) {
            // Source rows are stepped by bytes_per_line, which may include padding, while just the
            // pixels themselves are copied.
            std::memcpy(line, x->data + std::ptrdiff_t(y) * x->bytes_per_line, std::size_t(x->width) * 4);
            // X leaves the fourth byte unspecified, but Format_RGB32 expects 0xff there.
            for (int i = 0; i < x->width; ++i)
                line[i] |= 0xff000000u;
            continue;
        }
        for (int i = 0; i < x->width; ++i) {
            const unsigned long p = XGetPixel(x, i, y);
            line[i] = qRgb(channel(p, x->red_mask), channel(p, x->green_mask), channel(p, x->blue_mask));
        }
    }
    return img;
}

QString windowTitle(Display* d, Window w)
{
    const Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
    const Atom netName = XInternAtom(d, "_NET_WM_NAME", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    QString title;
    // The length counts 32-bit units, so at most 4096 bytes of title are read.
    if (XGetWindowProperty(d, w, netName, 0, 1024, False, utf8, &type, &format, &count, &after, &data)
            == Success
        && data != nullptr && type == utf8 && format == 8)
        title = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(count));
    // Xlib may hand out data even when type or format did not match, so it is freed apart from
    // that test.
    if (data != nullptr)
        XFree(data);
    if (!title.isEmpty())
        return title;
    char* name = nullptr;
    if (XFetchName(d, w, &name) != 0 && name != nullptr) {
        title = QString::fromLocal8Bit(name);
        XFree(name);
    }
    return title;
}

} // namespace

XConnection::XConnection(const QString& display)
{
    // The handler holds for the whole process, and is set first so that no request runs under the
    // default one.
    XSetErrorHandler(ignoreXError);
    const QByteArray name = display.toLocal8Bit();
    m_display = XOpenDisplay(display.isEmpty() ? nullptr : name.constData());
}

XConnection::~XConnection()
{
    if (m_display != nullptr)
        XCloseDisplay(m_display);
}

QList<TopWindow> XConnection::topWindows() const
{
    QList<TopWindow> out;
    if (m_display == nullptr)
        return out;
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(m_display, DefaultRootWindow(m_display), &root, &parent, &children, &count) == 0)
        return out;
    for (unsigned int i = 0; i < count; ++i) {
        XWindowAttributes a;
        // InputOnly windows have no pixels to grab.
        if (XGetWindowAttributes(m_display, children[i], &a) == 0 || a.c_class != InputOutput)
            continue;
        TopWindow w;
        w.id = children[i];
        w.title = windowTitle(m_display, children[i]);
        w.geometry = QRect(a.x, a.y, a.width, a.height);
        w.viewable = a.map_state == IsViewable;
        w.popup = a.override_redirect != 0;
        out.append(w);
    }
    if (children != nullptr)
        XFree(children);
    return out;
}

void XConnection::focus(unsigned long id) const
{
    if (m_display == nullptr)
        return;
    XRaiseWindow(m_display, id);
    XSetInputFocus(m_display, id, RevertToPointerRoot, CurrentTime);
    // Waits until the server has handled both requests, so keys sent afterwards by another client
    // find the focus moved.
    XSync(m_display, False);
}

QImage XConnection::grabArea(unsigned long drawable, const QRect& area) const
{
    if (m_display == nullptr || area.isEmpty())
        return {};
    XImage* x = XGetImage(m_display, drawable, area.x(), area.y(), unsigned(area.width()),
        unsigned(area.height()), AllPlanes, ZPixmap);
    if (x == nullptr)
        return {};
    QImage img = toQImage(x);
    XDestroyImage(x);
    return img;
}

QImage XConnection::grab(unsigned long id) const
{
    if (m_display == nullptr)
        return {};
    XWindowAttributes a;
    // XGetImage fails on a window that is not viewable.
    if (XGetWindowAttributes(m_display, id, &a) == 0 || a.map_state != IsViewable)
        return {};
    return grabArea(id, QRect(0, 0, a.width, a.height));
}

QImage XConnection::grabScreen() const
{
    if (m_display == nullptr)
        return {};
    const int screen = DefaultScreen(m_display);
    const QRect whole(0, 0, DisplayWidth(m_display, screen), DisplayHeight(m_display, screen));
    QImage img = grabArea(DefaultRootWindow(m_display), whole);
    if (img.isNull())
        return img;
    QPainter p(&img);
    for (const TopWindow& w : topWindows()) {
        // Clipped to the screen, then moved into the window's own coordinates: a window 100 wide
        // at x = -10 shows 90 columns, starting at its column 10.
        const QRect shown = w.geometry.intersected(whole);
        if (!w.viewable || shown.isEmpty())
            continue;
        const QImage part = grabArea(w.id, shown.translated(-w.geometry.topLeft()));
        if (!part.isNull())
            p.drawImage(shown.topLeft(), part);
    }
    return img;
}

} // namespace zarntest
