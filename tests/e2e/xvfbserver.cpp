/*
 * Starts the server and blocks until it has reported its display number, then stops it on
 * destruction.
 */
#include "xvfbserver.h"

#include <QDeadlineTimer>
#include <csignal>
#include <sys/prctl.h>

namespace zarntest {

XvfbServer::XvfbServer(QSize screen, const QString& logFile, int timeoutMs)
{
    m_process.setStandardErrorFile(logFile);
    // Must come before start(), since the modifier runs in the child between fork and exec.
    endWithParent(m_process);
    const QString geometry = QStringLiteral("%1x%2x24").arg(screen.width()).arg(screen.height());
    m_process.start(QStringLiteral("Xvfb"),
        { QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
            geometry, QStringLiteral("-nolisten"), QStringLiteral("tcp") });
    if (!m_process.waitForStarted(timeoutMs))
        return;
    // The number arrives on standard output, with a line break, once the
    // server accepts clients.
    const QDeadlineTimer deadline(timeoutMs);
    QByteArray out;
    while (!out.contains('\n') && !deadline.hasExpired() && m_process.state() == QProcess::Running) {
        m_process.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
        out += m_process.readAllStandardOutput();
    }
    bool ok = false;
    const int number = out.trimmed().toInt(&ok);
    // The line break proves the number complete: "1" read from a split "12" would convert just as
    // well.
    if (ok && out.contains('\n'))
        m_display = QStringLiteral(":%1").arg(number);
}

void XvfbServer::endWithParent(QProcess& process)
{
    // The setting survives exec. Linux ties it to the thread that started the child, so that
    // thread must outlive the child's use.
    process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
}

XvfbServer::~XvfbServer()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    // SIGTERM lets the server remove its lock file and socket; SIGKILL follows after 5 s.
    m_process.terminate();
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

} // namespace zarntest
