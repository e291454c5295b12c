#include "common/scriptgen.h"
#include "compiler/modcompiler.h"

#include <QString>
#include <benchmark/benchmark.h>

namespace {

constexpr qsizetype kScriptSize = 10 * 1024 * 1024;

const QString& script()
{
    return zarnbench::script(kScriptSize);
}

// Throughput is counted in script characters (the size of the file on disk).
void BM_CompileScript(benchmark::State& state)
{
    const QString& text = script();
    qsizetype out = 0;
    for (auto _ : state) {
        auto result = zarn::compiler::CompileScript(text, {});
        out = result.text.size();
        benchmark::DoNotOptimize(result.text.data());
    }
    state.SetBytesProcessed(state.iterations() * text.size());
    state.counters["out_chars"] = double(out);
}

void BM_EncodeCompiled(benchmark::State& state)
{
    const QString compiled = zarn::compiler::CompileScript(script(), {}).text;
    for (auto _ : state) {
        QByteArray bytes = zarn::compiler::encodeCompiled(compiled);
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetBytesProcessed(state.iterations() * compiled.size());
}

// The bound: split the same text into line views at the compiler's line ends
// and touch each line once, with no classification and no output.
void BM_BoundSplitLines(benchmark::State& state)
{
    const QString& text = script();
    for (auto _ : state) {
        const char16_t* p = QStringView(text).utf16();
        const char16_t* const end = p + text.size();
        const char16_t* start = p;
        qsizetype lines = 0;
        qsizetype firsts = 0;
        for (; p != end; ++p) {
            if (*p != u'\r' && *p != u'\u2028' && *p != u'\u2029')
                continue;
            ++lines;
            firsts += p != start ? *start : 0;
            if (p + 1 != end && p[1] == u'\n')
                ++p;
            start = p + 1;
        }
        benchmark::DoNotOptimize(lines);
        benchmark::DoNotOptimize(firsts);
    }
    state.SetBytesProcessed(state.iterations() * text.size());
}

} // namespace

BENCHMARK(BM_CompileScript)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncodeCompiled)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BoundSplitLines)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
