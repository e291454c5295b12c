#include "cli/colorexport.h"
#include "cli/toolsettings.h"
#include "common/scriptgen.h"

#include <QString>
#include <benchmark/benchmark.h>

namespace {

constexpr qsizetype kScriptSize = 10 * 1024 * 1024;

const QString& script()
{
    return zarnbench::script(kScriptSize);
}

const zarn::cli::ToolSettings& settings()
{
    static const zarn::cli::ToolSettings s = zarn::cli::loadToolSettings(nullptr);
    return s;
}

// What `zarn colorize --html` does between reading the file and writing the
// page. Throughput in script characters.
void BM_ColorizeHtml(benchmark::State& state)
{
    const QString& text = script();
    qsizetype out = 0;
    for (auto _ : state) {
        const auto painted = zarn::cli::colorizeAll(text, settings().commandCharacter);
        const QByteArray html = zarn::cli::writeHtml(text, painted, settings(), QStringLiteral("bench.txt"));
        out = html.size();
        benchmark::DoNotOptimize(html.data());
    }
    state.SetBytesProcessed(state.iterations() * text.size());
    state.counters["html_bytes"] = double(out);
}

// The writer alone, over slots painted once.
void BM_WriteHtml(benchmark::State& state)
{
    const QString& text = script();
    const auto painted = zarn::cli::colorizeAll(text, settings().commandCharacter);
    for (auto _ : state) {
        const QByteArray html = zarn::cli::writeHtml(text, painted, settings(), QStringLiteral("bench.txt"));
        benchmark::DoNotOptimize(html.data());
    }
    state.SetBytesProcessed(state.iterations() * text.size());
}

// The colorizer's share of the first figure.
void BM_PaintOnly(benchmark::State& state)
{
    const QString& text = script();
    for (auto _ : state) {
        const auto painted = zarn::cli::colorizeAll(text, settings().commandCharacter);
        benchmark::DoNotOptimize(painted.data());
    }
    state.SetBytesProcessed(state.iterations() * text.size());
}

// The bound for the writer: the text turned into UTF-8 once, with no markup.
void BM_BoundToUtf8(benchmark::State& state)
{
    const QString& text = script();
    for (auto _ : state) {
        const QByteArray bytes = text.toUtf8();
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetBytesProcessed(state.iterations() * text.size());
}

} // namespace

BENCHMARK(BM_ColorizeHtml)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteHtml)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BoundToUtf8)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
