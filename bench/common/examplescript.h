#pragma once

#include "common/scriptfile.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace zarnbench {

// The scripts of examples/ one after another, again and again to about
// `size` characters, each copy's numbers shifted by its count so no two
// copies are the same. CR LF line ends.
inline QString exampleScript(qsizetype size)
{
    QStringList pieces;
    const QDir dir(QStringLiteral(ZARN_EXAMPLES_DIR));
    for (const QString& name : dir.entryList({ QStringLiteral("*.txt") }, QDir::Files, QDir::Name)) {
        QFile f(dir.filePath(name));
        if (f.open(QIODevice::ReadOnly))
            pieces << QString::fromUtf8(f.readAll()).replace(QLatin1String("\r\n"), QLatin1String("\n"));
    }
    if (pieces.isEmpty())
        return {};
    static const QRegularExpression number(QStringLiteral("\\d+"));
    QString s;
    s.reserve(size + 4096);
    for (int copy = 0; s.size() < size; ++copy) {
        for (const QString& piece : std::as_const(pieces)) {
            qsizetype at = 0;
            for (auto it = number.globalMatch(piece); it.hasNext();) {
                const auto m = it.next();
                s += QStringView(piece).mid(at, m.capturedStart() - at);
                s += QString::number((m.captured().toInt() + copy) % 100);
                at = m.capturedEnd();
            }
            s += QStringView(piece).mid(at);
        }
    }
    s.replace(QLatin1String("\n"), QLatin1String("\r\n"));
    return s;
}

// The example-shaped script of `size` as a UTF-8 file.
inline QString exampleScriptFile(qsizetype size)
{
    return runFile(QStringLiteral("examples%1.txt").arg(size), [size] { return exampleScript(size); });
}

} // namespace zarnbench
