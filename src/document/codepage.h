#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace zarn::codepage {

// Windows-1252 with its five undefined bytes mapped to U+0081, U+008D,
// U+008F, U+0090 and U+009D, so every byte round-trips.
QString decodeCp1252(QByteArrayView bytes);
bool fitsCp1252(QStringView text);
// Characters that do not fit become '?'; check fitsCp1252 first.
QByteArray encodeCp1252(QStringView text);
// The Windows-1252 byte for one UTF-16 unit, or -1 when it has none.
int cp1252Byte(char16_t unit);

// Bytes in a Windows code page (1250..1258, 874, 932, 936, 949, 950, 437,
// 850, 10000 ...). Unknown code pages decode as Windows-1252.
QString decodeCodePage(int codePage, QByteArrayView bytes);
bool isCodePageSupported(int codePage);
// The code page an RTF \fcharsetN stands for (0 -> 1252, 204 -> 1251, ...);
// 0 when the charset names none (symbol fonts, default charset).
int codePageForCharset(int fcharset);

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool isValidUtf8(QByteArrayView bytes);

} // namespace zarn::codepage
