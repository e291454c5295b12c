/*
 * Converts settings values between their text and typed forms. The size, twips and toggle readers
 * share one strict decimal parser and add their own range or meaning, while colours take an
 * integer conversion.
 */
#include "settingsvalue.h"

#include <QLocale>
#include <cmath>
#include <limits>

namespace zarn::settingsvalue {

namespace {

constexpr ColorValue kMaxColor = 0xFFFFFF;

constexpr bool isNumberChar(QChar c)
{
    return (c >= u'0' && c <= u'9') || c == u'.' || c == u'-' || c == u'+';
}

// Surrounding blanks are tolerated in numbers, as QString's conversions do;
// the exponent form and "inf"/"nan" are not numbers a user writes here.
std::optional<double> readDecimal(QStringView value)
{
    const QStringView v = value.trimmed();
    for (const QChar c : v) {
        if (!isNumberChar(c))
            return std::nullopt;
    }
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (!ok || !std::isfinite(d))
        return std::nullopt;
    return d;
}

} // namespace

std::optional<ColorValue> readColor(QStringView value)
{
    bool ok = false;
    const qlonglong n = value.trimmed().toLongLong(&ok, 10);
    if (!ok || n < 0 || n > qlonglong(kMaxColor))
        return std::nullopt;
    return ColorValue(n);
}

std::optional<double> readFontSize(QStringView value)
{
    const auto d = readDecimal(value);
    if (!d || *d <= 0 || *d > kMaxFontPoints)
        return std::nullopt;
    return d;
}

std::optional<double> readTwips(QStringView value)
{
    const auto d = readDecimal(value);
    if (!d || *d < double(std::numeric_limits<int>::min()) || *d > double(std::numeric_limits<int>::max()))
        return std::nullopt;
    return d;
}

std::optional<bool> readToggle(QStringView value)
{
    const QStringView v = value.trimmed();
    if (v.compare(u"True", Qt::CaseInsensitive) == 0)
        return true;
    if (v.compare(u"False", Qt::CaseInsensitive) == 0)
        return false;
    // Reached only when neither word matched: "-1" gives true, "0.0" gives false.
    if (const auto d = readDecimal(v))
        return *d != 0;
    return std::nullopt;
}

QString writeNumber(double value)
{
    // -0 would read back fine but looks like a fault in the file.
    if (value == 0)
        value = 0;
    // The 'f' form has no exponent, whose letter readDecimal would refuse. The shortest precision
    // writes just the digits that read back as the same double.
    return QString::number(value, 'f', QLocale::FloatingPointShortest);
}

QString writeToggle(bool on)
{
    return on ? QStringLiteral("True") : QStringLiteral("False");
}

} // namespace zarn::settingsvalue
