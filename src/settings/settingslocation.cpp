/*
 * Chooses the path of the settings file by testing for the install marker in the program's folder.
 * Without the marker both lookups stay in that folder; with it they turn to the per-user path, and
 * only the lookup meant for writing makes the folder and copies the shipped file into it. Nothing
 * is cached, so each call looks at the disk again.
 */
#include "settings/settingslocation.h"

#include "document/filestore.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <filesystem>
#include <system_error>

namespace zarn::settingslocation {

namespace {

// Not the per-application folders: the application name has a space in it.
constexpr const char* kConfigFolder = "zarn-edit";

QString inProgramDir(const QString& programDir)
{
    return QDir(programDir).filePath(QLatin1String(kSettingsFileName));
}

bool makeFolder(const QString& folder, QString* error)
{
    std::error_code ec;
    // An existing folder is no error: create_directories then returns false but leaves ec clear,
    // so ec is tested and not the result.
    std::filesystem::create_directories(QFile::encodeName(folder).toStdString(), ec);
    if (!ec)
        return true;
    *error = QString::fromLocal8Bit(ec.message()).toLower();
    return false;
}

} // namespace

bool isInstalledProgram(const QString& programDir)
{
    return QFileInfo(QDir(programDir).filePath(QLatin1String(kInstalledMarker))).isFile();
}

QString userSettingsFile()
{
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (config.isEmpty())
        return {};
    return config + u'/' + QLatin1String(kConfigFolder) + u'/' + QLatin1String(kSettingsFileName);
}

QString settingsFilePath(const QString& programDir, QString* error)
{
    if (!isInstalledProgram(programDir))
        return inProgramDir(programDir);
    const QString path = userSettingsFile();
    if (path.isEmpty()) {
        *error = QStringLiteral("no configuration folder");
        return inProgramDir(programDir);
    }
    // A file already there is returned untouched, so the seed below never overwrites saved
    // settings.
    if (QFileInfo::exists(path))
        return path;
    const QString shipped = inProgramDir(programDir);
    QByteArray seed;
    QString reason;
    // The first step that fails sets the error and skips the rest.
    if (!makeFolder(QFileInfo(path).absolutePath(), &reason))
        *error = reason;
    else if (!filestore::readFile(shipped, &seed, &reason))
        *error = shipped + QStringLiteral(": ") + reason;
    else if (!filestore::writeFileAtomically(path, seed, &reason))
        *error = reason;
    return path;
}

QString settingsFileToRead(const QString& programDir)
{
    if (!isInstalledProgram(programDir))
        return inProgramDir(programDir);
    const QString path = userSettingsFile();
    return !path.isEmpty() && QFileInfo::exists(path) ? path : inProgramDir(programDir);
}

} // namespace zarn::settingslocation
