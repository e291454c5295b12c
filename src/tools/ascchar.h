#pragma once

#include <QString>
#include <QStringView>

namespace zarn::tools {

// The number at the start of `text`: blanks skipped, optional sign, digits,
// optional fraction and exponent; 0 when no number starts the text.
double leadingNumber(QStringView text);
// Halves go to the even neighbour; out-of-range values clamp to int.
int roundHalfEven(double v);
// The Windows-1252 character of the rounded leading number of `codeText`;
// empty for an empty text, code 0, or a code outside 0-255.
QString charForCode(QStringView codeText);
// The decimal Windows-1252 code of the first character; empty for an empty
// text or a character Windows-1252 lacks.
QString codeForChar(QStringView charText);

} // namespace zarn::tools
