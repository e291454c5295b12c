#pragma once

#include "document/colorvalue.h"

#include <QColor>
#include <QFont>
#include <QTextCharFormat>

// Between our colour values and fonts and Qt's formats, for the document,
// its view and the dialogs.
namespace zarn {

inline QColor toQColor(ColorValue c)
{
    return QColor(redOf(c), greenOf(c), blueOf(c));
}

inline ColorValue toColorValue(const QColor& c)
{
    return colorValue(c.red(), c.green(), c.blue());
}

// The format's font family, or the fallback's where it sets none.
inline QString familyOf(const QTextCharFormat& f, const QFont& fallback)
{
    const QStringList fam = f.fontFamilies().toStringList();
    return fam.isEmpty() ? fallback.family() : fam.first();
}

// The format's point size, or the fallback's where it sets none.
inline double pointSizeOf(const QTextCharFormat& f, const QFont& fallback)
{
    const double s = f.fontPointSize();
    return s > 0 ? s : fallback.pointSizeF();
}

} // namespace zarn
