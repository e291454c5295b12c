#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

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

QString builtZarn();

} // namespace zarntest
