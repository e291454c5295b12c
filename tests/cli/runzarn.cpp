#include "runzarn.h"

#include <QProcess>
#include <QProcessEnvironment>

namespace zarntest {

QString builtZarn()
{
    return QStringLiteral(ZARN_BIN_DIR "/zarn");
}

ZarnRun runZarn(
    const QStringList& args, const QByteArray& input, const QString& workDir, const QString& binary)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : { "DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM" })
        env.remove(QString::fromLatin1(name));
    QProcess p;
    p.setProcessEnvironment(env);
    if (!workDir.isEmpty())
        p.setWorkingDirectory(workDir);
    p.start(binary.isEmpty() ? builtZarn() : binary, args);
    ZarnRun r;
    if (!p.waitForStarted())
        return r;
    p.write(input);
    p.closeWriteChannel();
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit)
        return r;
    r.exitCode = p.exitCode();
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

} // namespace zarntest
