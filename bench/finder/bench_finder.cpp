/*
 * Times the finder's two scans, a word search and the group listing, over one generated script of
 * 10 MiB characters. Both run the scan afresh in every iteration and report the row count of the
 * last one, which shows that the scan found something.
 */
#include "common/scriptgen.h"
#include "finder/finder.h"

#include <QString>
#include <benchmark/benchmark.h>

namespace {

constexpr qsizetype kScriptSize = 10 * 1024 * 1024;

const QString& script()
{
    return zarnbench::script(kScriptSize);
}

// Parse Current Doc for a word most trigger lines hold, case ignored and
// extended (goal: < 100 ms on 10 MB).
void BM_Parse10MB(benchmark::State& state)
{
    // Fetched before the loop, so that generating the script stays out of the timing.
    const QString& text = script();
    const QString typed = QStringLiteral("action");
    size_t rows = 0;
    for (auto _ : state) {
        auto result = zarn::finder::parse(text, typed, false, true);
        rows = result.rows.size();
        benchmark::DoNotOptimize(result.rows.data());
    }
    state.SetBytesProcessed(state.iterations() * text.size());
    state.counters["rows"] = double(rows);
    state.counters["goal_ms"] = 100;
}
BENCHMARK(BM_Parse10MB)->Unit(benchmark::kMillisecond);

// List Groups over 10 MB (goal: < 100 ms).
void BM_ListGroups10MB(benchmark::State& state)
{
    const QString& text = script();
    size_t rows = 0;
    for (auto _ : state) {
        auto result = zarn::finder::listGroups(text);
        rows = result.size();
        benchmark::DoNotOptimize(result.data());
    }
    state.SetBytesProcessed(state.iterations() * text.size());
    state.counters["rows"] = double(rows);
    // Printed beside the measured time for comparison only; a slower run does not fail.
    state.counters["goal_ms"] = 100;
}
BENCHMARK(BM_ListGroups10MB)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
