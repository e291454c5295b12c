#include "colorizer/colorscan.h"
#include "common/scriptgen.h"

#include <QString>
#include <benchmark/benchmark.h>
#include <random>

namespace {

constexpr qsizetype kScriptSize = 10 * 1024 * 1024;

const QString& script()
{
    return zarnbench::script(kScriptSize);
}

// Bytes are counted as script characters (the size of the file on disk).
void BM_ScanColorizeAll(benchmark::State& state)
{
    const QString& text = script();
    std::size_t runs = 0;
    for (auto _ : state) {
        auto result = zarn::colorizer::scan(text, 1, int(text.size()), u"/");
        runs = result.size();
        benchmark::DoNotOptimize(result.data());
    }
    state.SetBytesProcessed(state.iterations() * text.size());
    state.counters["runs"] = double(runs);
}

// The bound: one pass over the same UTF-16 data that only counts carriage returns.
void BM_BoundCountCarriageReturns(benchmark::State& state)
{
    const QString& text = script();
    for (auto _ : state) {
        const char16_t* p = QStringView(text).utf16();
        const char16_t* end = p + text.size();
        std::size_t lines = 0;
        for (; p != end; ++p)
            lines += *p == u'\r';
        benchmark::DoNotOptimize(lines);
    }
    state.SetBytesProcessed(state.iterations() * text.size());
}

} // namespace

BENCHMARK(BM_ScanColorizeAll)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BoundCountCarriageReturns)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
