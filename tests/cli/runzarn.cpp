/*
 * Runs zarn as a child process and gives back its exit code and both output streams. runZarn lets
 * QProcess feed and collect the pipes, while runZarnRaw forks by itself, has execChild arrange the
 * descriptors, limits and user, and reads the output back from temporary files. Both start from a
 * ZarnRun whose exitCode is -1 and return it untouched when the process could not be started or
 * did not exit normally.
 */
#include "runzarn.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryFile>
#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace zarntest {

namespace {

// The child wrote through a descriptor that shares this file's offset, which now stands at the end
// of the output, so reading has to start over from 0.
QByteArray readCaptured(QTemporaryFile& f)
{
    f.seek(0);
    return f.readAll();
}

// Only async-signal-safe calls between fork and exec.
[[noreturn]] void execChild(char* const* argv, int in, int out, int err, const RawSetup& setup)
{
    if (in < 0 || out < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0)
        ::_exit(126);
    if (setup.addressSpace > 0) {
        const rlimit limit { setup.addressSpace, setup.addressSpace };
        if (::setrlimit(RLIMIT_AS, &limit) != 0)
            ::_exit(126);
    }
    // Groups and gid go first: once setuid has given up root, the process may no longer change
    // them.
    if (setup.uid != uid_t(-1)
        && (::setgroups(0, nullptr) != 0 || ::setgid(setup.gid) != 0 || ::setuid(setup.uid) != 0))
        ::_exit(126);
    ::execv(argv[0], argv);
    ::_exit(127);
}

} // namespace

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
    // Ends the child's standard input; a command reading "-" would otherwise wait for more until
    // the time limit.
    p.closeWriteChannel();
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit)
        return r;
    r.exitCode = p.exitCode();
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

ZarnRun runZarnRaw(const QList<QByteArray>& args, const RawSetup& setup)
{
    QList<QByteArray> all { QFile::encodeName(builtZarn()) };
    all += args;
    // The pointers lead into the arrays of `all`, which must stay unchanged until the fork. The
    // vector is built before it because allocating is not async-signal-safe.
    std::vector<char*> argv;
    for (QByteArray& a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    QTemporaryFile out;
    QTemporaryFile err;
    ZarnRun r;
    if (!out.open() || !err.open())
        return r;
    const QByteArray inName = QFile::encodeName(setup.stdinFile);
    const QByteArray outName = QFile::encodeName(setup.stdoutFile);
    const int in = ::open(inName.constData(), O_RDONLY | O_CLOEXEC);
    const int outFd
        = setup.stdoutFile.isEmpty() ? out.handle() : ::open(outName.constData(), O_WRONLY | O_CLOEXEC);
    const pid_t pid = ::fork();
    if (pid == 0)
        execChild(argv.data(), in, outFd, err.handle(), setup);
    if (in >= 0)
        ::close(in);
    // The capture file's own handle stays open, as it belongs to `out` and is read below.
    if (outFd >= 0 && outFd != out.handle())
        ::close(outFd);
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return r;
    r.exitCode = WEXITSTATUS(status);
    r.out = readCaptured(out);
    r.err = readCaptured(err);
    return r;
}

} // namespace zarntest
