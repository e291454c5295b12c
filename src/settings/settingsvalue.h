#pragma once

#include "document/colorvalue.h"

#include <QString>
#include <QStringView>
#include <optional>

// The value forms of the settings file. Readers return nullopt for a value
// that cannot be converted, so the caller keeps that key's default.
namespace zarn::settingsvalue {

// A decimal integer 0 .. 0xFFFFFF (the top byte of a colour is 0).
std::optional<ColorValue> readColor(QStringView value);
// A decimal number of points, above 0 and at most kMaxFontPoints.
std::optional<double> readFontSize(QStringView value);
// A decimal number of twips, negative allowed, within the range of int.
std::optional<double> readTwips(QStringView value);
// "True"/"False" in any letter case, or a number: 0 is false, others true.
std::optional<bool> readToggle(QStringView value);

// Decimal, with a fraction only when there is one ("9", "9.75", "-15").
QString writeNumber(double value);
QString writeToggle(bool on);

constexpr double kMaxFontPoints = 1638;

} // namespace zarn::settingsvalue
