#include "rtfcheck.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    // Most mutations would lose the signature; keep them on the interesting path.
    if (!zarn::rtf::isRtf(input))
        input.prepend("{\\rtf1 ");
    const std::string problem = zarnfuzz::checkRtf(input);
    if (!problem.empty()) {
        std::fprintf(stderr, "rtf: %s\n", problem.c_str());
        std::abort();
    }
    return 0;
}
