#include "tools/ascchar.h"

#include "document/codepage.h"

#include <QByteArray>
#include <climits>
#include <cmath>

namespace zarn::tools {

namespace {

bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

qsizetype skipDigits(QStringView t, qsizetype i)
{
    while (i < t.size() && isDigit(t[i]))
        ++i;
    return i;
}

} // namespace

double leadingNumber(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size() && (text[i] == QLatin1Char(' ') || text[i] == QLatin1Char('\t')))
        ++i;
    const qsizetype start = i;
    if (i < text.size() && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-')))
        ++i;
    const qsizetype intStart = i;
    i = skipDigits(text, i);
    bool digits = i > intStart;
    if (i < text.size() && text[i] == QLatin1Char('.')) {
        const qsizetype fracStart = i + 1;
        const qsizetype fracEnd = skipDigits(text, fracStart);
        if (fracEnd > fracStart || digits)
            i = fracEnd;
        digits = digits || fracEnd > fracStart;
    }
    if (!digits)
        return 0;
    // The exponent counts only when digits follow it: "1e" is 1.
    if (i < text.size() && (text[i] == QLatin1Char('e') || text[i] == QLatin1Char('E'))) {
        qsizetype j = i + 1;
        if (j < text.size() && (text[j] == QLatin1Char('+') || text[j] == QLatin1Char('-')))
            ++j;
        const qsizetype expEnd = skipDigits(text, j);
        if (expEnd > j)
            i = expEnd;
    }
    // Only ASCII remains in the slice, so the C-locale conversion reads it whole.
    return text.sliced(start, i - start).toString().toDouble();
}

int roundHalfEven(double v)
{
    if (std::isnan(v))
        return 0;
    // nearbyint rounds halves to even under the default rounding mode.
    const double r = std::nearbyint(v);
    if (r >= double(INT_MAX))
        return INT_MAX;
    if (r <= double(INT_MIN))
        return INT_MIN;
    return int(r);
}

QString charForCode(QStringView codeText)
{
    if (codeText.isEmpty())
        return {};
    const int code = roundHalfEven(leadingNumber(codeText));
    // Code 0 would be a NUL, which a text box cannot hold.
    if (code <= 0 || code > 255)
        return {};
    const char byte = char(code);
    return codepage::decodeCp1252(QByteArrayView(&byte, 1));
}

QString codeForChar(QStringView charText)
{
    if (charText.isEmpty())
        return {};
    const int byte = codepage::cp1252Byte(charText[0].unicode());
    return byte < 0 ? QString() : QString::number(byte);
}

} // namespace zarn::tools
