// zarn_xgrab: saves a window of an X display, or the whole screen, as PNG,
// or lists the windows shown. Used by scripts/screenshot, so that it needs
// no image tool and can wait for a menu to open or close.

#include "polling.h"
#include "xconnection.h"

#include <QDeadlineTimer>
#include <QImage>
#include <QStringList>
#include <cstdio>
#include <optional>

namespace {

struct Options {
    bool list = false;
    QString title; // prefix of the window's title; empty: the screen
    int settleMs = 0;
    int timeoutMs = 10000;
    QString out;
};

constexpr const char* kUsage
    = "usage: zarn_xgrab [--title PREFIX] [--settle MS] [--timeout SECONDS] OUT.png\n"
      "       zarn_xgrab --list\n"
      "Grabs the display $DISPLAY: the first viewable window whose title begins\n"
      "with PREFIX (waiting for it), else the whole screen. --settle waits until\n"
      "the image has stayed the same for MS milliseconds. --list prints the\n"
      "viewable windows, bottom to top: id, geometry, 'popup' or 'window', title.\n";

// Gives nullopt for an unknown option, a missing or non-numeric value, or a second output name;
// main then prints the usage.
std::optional<Options> parse(const QStringList& args)
{
    Options o;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        // An option in last place has no value. It fails its own branch and, as it starts with
        // '-', is not taken for the output name either.
        const bool hasValue = i + 1 < args.size();
        bool ok = true;
        if (a == QLatin1String("--list"))
            o.list = true;
        else if (a == QLatin1String("--title") && hasValue)
            o.title = args[++i];
        else if (a == QLatin1String("--settle") && hasValue)
            o.settleMs = args[++i].toInt(&ok);
        else if (a == QLatin1String("--timeout") && hasValue)
            o.timeoutMs = args[++i].toInt(&ok) * 1000;
        else if (!a.startsWith(QLatin1Char('-')) && o.out.isEmpty())
            o.out = a;
        else
            return std::nullopt;
        if (!ok)
            return std::nullopt;
    }
    // Exactly one of --list and OUT.png must be given: with both, or with neither, the two sides
    // differ.
    if (o.list != o.out.isEmpty())
        return std::nullopt;
    return o;
}

void list(const zarntest::XConnection& x)
{
    for (const zarntest::TopWindow& w : x.topWindows()) {
        if (!w.viewable)
            continue;
        const QRect& g = w.geometry;
        std::printf("0x%lx %dx%d+%d+%d %s %s\n", w.id, g.width(), g.height(), g.x(), g.y(),
            w.popup ? "popup" : "window", qPrintable(w.title));
    }
}

// Takes the lowest match in the stacking order. 0 stands for "none", as no X window has that id.
unsigned long findWindow(const zarntest::XConnection& x, const QString& prefix)
{
    for (const zarntest::TopWindow& w : x.topWindows())
        if (w.viewable && !w.popup && w.title.startsWith(prefix))
            return w.id;
    return 0;
}

} // namespace

// Exits with 2 for bad arguments, 1 when the display, the wait, the settling or the writing fails,
// and 0 otherwise.
int main(int argc, char** argv)
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    const std::optional<Options> o = parse(args);
    if (!o) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const zarntest::XConnection x({});
    if (!x.isOpen()) {
        std::fputs("zarn_xgrab: cannot open the display\n", stderr);
        return 1;
    }
    if (o->list) {
        list(x);
        return 0;
    }
    // Started before the wait for the window, so waiting and settling share one limit: with
    // --timeout 10, a window found after 4 s leaves 6 s to settle.
    const QDeadlineTimer deadline(o->timeoutMs);
    // Stays 0 without --title, which makes the grab below take the whole screen.
    unsigned long id = 0;
    if (!o->title.isEmpty()
        && !zarntest::pollUntil(o->timeoutMs, [&] { return (id = findWindow(x, o->title)) != 0; })) {
        std::fprintf(stderr, "zarn_xgrab: no window titled '%s...'\n", qPrintable(o->title));
        return 1;
    }
    // A window that closes meanwhile yields a null image, which is caught before saving.
    const auto grab = [&] { return id != 0 ? x.grab(id) : x.grabScreen(); };
    QImage img = grab();
    if (o->settleMs > 0) {
        // Each change restarts the quiet time: with --settle 200, a change seen at 150 ms moves
        // the end to about 350 ms. An image that keeps changing is stopped by the overall
        // deadline.
        QDeadlineTimer still(o->settleMs);
        while (!still.hasExpired()) {
            if (deadline.hasExpired()) {
                std::fputs("zarn_xgrab: the image did not settle\n", stderr);
                return 1;
            }
            QThread::msleep(50);
            const QImage next = grab();
            if (next != img) {
                img = next;
                still.setRemainingTime(o->settleMs);
            }
        }
    }
    // For PNG, Qt reads quality as the inverse of compression: 0 gives the smallest file, and no
    // pixel is lost.
    if (img.isNull() || !img.save(o->out, "PNG", 0)) {
        std::fprintf(stderr, "zarn_xgrab: cannot write %s\n", qPrintable(o->out));
        return 1;
    }
    return 0;
}
