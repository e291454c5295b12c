#pragma once

#include <QProcess>
#include <QSize>
#include <QString>

namespace zarntest {

// An Xvfb of our own on the first free display number, which it reports
// itself (-displayfd), so parallel runs never race for a number.
class XvfbServer {
public:
    // What the server prints goes to `logFile`: its keymap warnings alone
    // could fill a pipe nobody reads.
    XvfbServer(QSize screen, const QString& logFile, int timeoutMs);
    ~XvfbServer();
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    // Children of the test end with it, even when a timeout kills it.
    static void endWithParent(QProcess& process);

    // ":N"; empty when the server did not come up in time.
    QString display() const { return m_display; }

private:
    QProcess m_process;
    QString m_display;
};

} // namespace zarntest
