#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <sys/types.h>

namespace zarntest {

struct ZarnRun {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Runs a zarn binary (the built one by default) as a process with DISPLAY,
// WAYLAND_DISPLAY and QT_QPA_PLATFORM unset, as over SSH or in CI.
ZarnRun runZarn(const QStringList& args, const QByteArray& input = {}, const QString& workDir = {},
    const QString& binary = {});

// What QProcess cannot set up: arguments as raw bytes, standard streams
// tied to files, another user, a ceiling on the address space.
struct RawSetup {
    QString stdinFile = QStringLiteral("/dev/null");
    QString stdoutFile; // empty: captured into ZarnRun::out
    uid_t uid = uid_t(-1); // -1: stay who we are; else this user and its group
    gid_t gid = gid_t(-1);
    quint64 addressSpace = 0; // bytes; 0: no limit
};

// Runs the built zarn with `args` after the program name; exitCode is -1
// when the process did not exit normally (a signal, an abort).
ZarnRun runZarnRaw(const QList<QByteArray>& args, const RawSetup& setup = {});

QString builtZarn();

} // namespace zarntest
