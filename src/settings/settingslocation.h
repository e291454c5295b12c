#pragma once

#include <QString>

// Where the settings file lives. A program run from its build folder keeps
// Zarn_Edit.ini beside itself; an installed one cannot write there, so each
// user gets a copy in the configuration folder, seeded from the shipped file.
namespace zarn::settingslocation {

constexpr const char* kSettingsFileName = "Zarn_Edit.ini";
// Installed beside the programs at install time, never in a build folder.
constexpr const char* kInstalledMarker = "zarn-edit.installed";

// True when programDir holds the install marker.
bool isInstalledProgram(const QString& programDir);

// The user's settings file of an installed program:
// $XDG_CONFIG_HOME/zarn-edit/Zarn_Edit.ini (~/.config when unset). Empty
// when there is no configuration folder (no home).
QString userSettingsFile();

// The file the editor reads at start and rewrites at close: programDir's
// Zarn_Edit.ini when not installed; else the user's file, its folder made
// and the file copied from programDir's when missing. A failure to make or
// copy it sets *error to a reason and still returns the path, so the editor
// starts with its defaults; *error is left alone on success.
QString settingsFilePath(const QString& programDir, QString* error);

// The file a reader that changes nothing (the zarn tool) takes: the same as
// settingsFilePath, except that an installed program's missing user file
// stands for the shipped one it would be copied from. May not exist.
QString settingsFileToRead(const QString& programDir);

} // namespace zarn::settingslocation
