#include "document/plaintextcodec.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

// Any bytes decode; what is saved back decodes to the same text, in the same
// format, and saves to the same bytes again.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    zarn::PlainTextFormat format;
    const QString text = zarn::decodePlainText(input, &format);
    if (text.contains(QLatin1Char('\r')))
        std::abort();
    zarn::PlainTextFormat saved = format;
    const QByteArray bytes = zarn::encodePlainText(text, &saved);
    zarn::PlainTextFormat again;
    if (zarn::decodePlainText(bytes, &again) != text || !(again == saved)) {
        std::fputs("plaintext: saved bytes do not read back\n", stderr);
        std::abort();
    }
    zarn::PlainTextFormat twice = again;
    if (zarn::encodePlainText(text, &twice) != bytes)
        std::abort();
    (void)zarn::decodeTextFile(input);
    return 0;
}
