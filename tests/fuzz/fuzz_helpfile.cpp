#include "document/plaintextcodec.h"
#include "tools/helpfile.h"

#include <cstdint>
#include <cstdlib>

// Any bytes parse; every help starts with the preamble, which is all a name
// outside the list gets; a listed name that is not itself read as a header or
// end is shown.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace zarn::helpfile;
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    const QStringList ls = lines(zarn::decodeTextFile(input));
    for (const QString& line : ls)
        if (line.contains(QLatin1Char('\r')) || line.contains(QLatin1Char('\n')))
            std::abort();
    const QStringList names = entryNames(ls);
    if (entryNames(ls) != names)
        std::abort();

    // A name can never hold a break, so this one is in no file.
    const QString absent = QStringLiteral("\n");
    const QString preamble = helpText(ls, absent);
    for (const QString& line : lines(preamble))
        if (line.startsWith(QLatin1String("/#")) || line.startsWith(QLatin1String("#/")))
            std::abort();

    for (qsizetype i = 0; i < names.size() && i < 4; ++i) {
        const QString help = helpText(ls, names[i]);
        if (!help.startsWith(preamble) || (!help.isEmpty() && !help.endsWith(QLatin1String("\r\n"))))
            std::abort();
        const bool marker
            = names[i].startsWith(QLatin1String("/#")) || names[i].startsWith(QLatin1String("#/"));
        if (!marker && !help.mid(preamble.size()).startsWith(names[i] + QLatin1String("\r\n")))
            std::abort();
        (void)slotOfItem(names[i]);
    }
    return 0;
}
