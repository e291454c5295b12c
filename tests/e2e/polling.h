#pragma once

#include <QDeadlineTimer>
#include <QThread>

namespace zarntest {

// Asks `done` again every few milliseconds until it holds or `timeoutMs`
// has passed; a window or a file shows up when the other process is ready,
// never after a fixed wait.
template <class Done> bool pollUntil(int timeoutMs, Done&& done, int intervalMs = 20)
{
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        if (done())
            return true;
        if (deadline.hasExpired())
            return false;
        QThread::msleep(unsigned(intervalMs));
    }
}

} // namespace zarntest
