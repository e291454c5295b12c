/*
 * Reads the lock keys from the X server's keyboard indicators; without X11 or on a failed query,
 * known stays false.
 */
#include "lockkeys.h"

#include <QGuiApplication>

#ifdef ZARN_HAVE_X11
#include <X11/XKBlib.h>
#endif

namespace zarn {

namespace {

int g_reads = 0;

} // namespace

int lockKeyReadCount()
{
    return g_reads;
}

LockKeyState readLockKeys()
{
    // Counted before the platform check, so runs without X11 count too.
    ++g_reads;
    LockKeyState s;
#ifdef ZARN_HAVE_X11
    if (auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>()) {
        unsigned int state = 0;
        if (Display* d = x11->display(); d && XkbGetIndicatorState(d, XkbUseCoreKbd, &state) == Success) {
            s.known = true;
            // A state of 2 means Num Lock alone.
            s.capsLock = state & 0x1;
            s.numLock = state & 0x2;
        }
    }
#endif
    return s;
}

} // namespace zarn
