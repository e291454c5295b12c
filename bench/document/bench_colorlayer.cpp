// The colour layer of a 10 M-character text: Colorize All's fill, an edit
// after one elsewhere, and the runs of a block. The fill and the edit are
// timed in alternation with plain writes of the same bytes, their bound:
// with eight colours the layer holds a byte a character.
#include "common/interleave.h"
#include "document/colorlayer.h"

#include <array>
#include <benchmark/benchmark.h>
#include <cstring>
#include <random>
#include <vector>

using zarn::ColorLayer;
using zarn::ColorValue;

namespace {

constexpr int kSize = 10'000'000;
constexpr int kRounds = 15;
using Index = quint8; // the layer's index with a few colours

const std::array<ColorValue, 8> kColors { zarn::colorValue(128, 0, 0), zarn::colorValue(0, 128, 0),
    zarn::colorValue(0, 0, 128), zarn::colorValue(128, 128, 0), zarn::colorValue(128, 0, 128),
    zarn::colorValue(0, 128, 128), zarn::colorValue(255, 0, 0), zarn::colorValue(0, 0, 255) };

// Runs of 1 to 10 characters (5.5 on average: about 1.8 M) over the whole
// text, coloured in turn with the eight colours, as Colorize All goes.
const std::vector<zarn::LayerRun>& colorizeRuns()
{
    static const std::vector<zarn::LayerRun> runs = [] {
        std::mt19937 rng(1);
        std::uniform_int_distribution<int> length(1, 10);
        std::vector<zarn::LayerRun> out;
        for (int at = 0; at < kSize;) {
            const int n = std::min(length(rng), kSize - at);
            out.push_back({ at, n, kColors[out.size() % kColors.size()] });
            at += n;
        }
        return out;
    }();
    return runs;
}

void colorize(ColorLayer& layer)
{
    layer.fillRuns(colorizeRuns());
}

// Colorize All's runs through fillRuns() (0) or fill() one by one (1) on a
// layer just reset (of one colour: no indices yet), against one std::fill of
// the same 10 MB.
void BM_Fill10M(benchmark::State& state)
{
    const bool oneByOne = state.range(0) == 1;
    const std::vector<zarn::LayerRun>& runs = colorizeRuns();
    ColorLayer layer;
    std::vector<Index> plain(static_cast<size_t>(kSize));
    auto ours = [&] {
        if (oneByOne) {
            for (const zarn::LayerRun& r : runs)
                layer.fill(r.start, r.length, r.color);
        } else {
            layer.fillRuns(runs);
        }
    };
    auto bound = [&] {
        std::fill(plain.begin(), plain.end(), Index(3));
        benchmark::DoNotOptimize(plain.data());
        benchmark::ClobberMemory();
    };
    auto prepare = [&](bool isOurs) {
        if (isOurs)
            layer.reset(kSize);
        else
            std::fill(plain.begin(), plain.end(), Index(0));
    };
    zarnbench::reportInterleaved(state, [&] { return zarnbench::interleave(kRounds, ours, bound, prepare); });
    state.counters["runs"] = double(runs.size());
    state.counters["index_bytes"] = layer.indexBytes();
    state.SetLabel(oneByOne ? "fill() per run" : "fillRuns()");
}
BENCHMARK(BM_Fill10M)->Arg(0)->Arg(1)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// One-character replacements alternately in the middle and `distance`
// further on: each moves the gap that far. The bound moves as many
// characters by memmove, in the same alternation.
void BM_ReplaceAfterEditElsewhere(benchmark::State& state)
{
    constexpr int kBatch = 64;
    const int distance = int(state.range(0));
    const int middle = kSize / 2;
    // The gap the first insertion opens (an eighth of the size): the bound's
    // source and target lie as far apart as ours.
    constexpr size_t kShift = kSize / 8;
    ColorLayer layer;
    layer.reset(kSize);
    colorize(layer);
    layer.replace(middle, 0, 1); // opens the gap
    std::vector<Index> plain(static_cast<size_t>(kSize) + kShift);
    auto ours = [&] {
        for (int k = 0; k < kBatch; ++k)
            layer.replace(k % 2 ? middle + distance : middle, 1, 1, kColors[size_t(k) % kColors.size()]);
    };
    auto bound = [&] {
        Index* d = plain.data() + middle;
        for (int k = 0; k < kBatch; ++k) {
            if (k % 2)
                std::memmove(d, d + kShift, size_t(distance) * sizeof(Index));
            else
                std::memmove(d + kShift, d, size_t(distance) * sizeof(Index));
        }
        benchmark::DoNotOptimize(plain.data());
        benchmark::ClobberMemory();
    };
    zarnbench::reportInterleaved(state, [&] {
        return zarnbench::interleave(
            200, ours, bound, [](bool) {}, kBatch);
    });
    state.counters["distance"] = distance;
    state.counters["index_bytes"] = layer.indexBytes();
}
BENCHMARK(BM_ReplaceAfterEditElsewhere)
    ->Arg(100)
    ->Arg(10'000)
    ->Arg(1'000'000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

const ColorLayer& colorized()
{
    static const ColorLayer layer = [] {
        ColorLayer l;
        l.reset(kSize);
        colorize(l);
        l.replace(kSize / 2, 0, 1, kColors[0]); // a gap in the middle
        return l;
    }();
    return layer;
}

std::vector<int> blockStarts()
{
    std::mt19937 rng(2);
    std::uniform_int_distribution<int> at(0, kSize - 100);
    std::vector<int> out(1024);
    for (int& p : out)
        p = at(rng);
    return out;
}

// The runs of a 100-character block at random places, as a vector.
void BM_Runs100(benchmark::State& state)
{
    const ColorLayer& layer = colorized();
    const std::vector<int> starts = blockStarts();
    size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(layer.runs(starts[i++ % starts.size()], 100));
}
BENCHMARK(BM_Runs100);

// The same, visited without a vector.
void BM_ForEachRun100(benchmark::State& state)
{
    const ColorLayer& layer = colorized();
    const std::vector<int> starts = blockStarts();
    size_t i = 0;
    for (auto _ : state) {
        int n = 0;
        layer.forEachRun(starts[i++ % starts.size()], 100, [&n](const zarn::LayerRun& r) { n += r.length; });
        benchmark::DoNotOptimize(n);
    }
}
BENCHMARK(BM_ForEachRun100);

// Every run of the layer, as a writer visits them.
void BM_ForEachRunWhole10M(benchmark::State& state)
{
    const ColorLayer& layer = colorized();
    for (auto _ : state) {
        int n = 0;
        layer.forEachRun([&n](const zarn::LayerRun&) { ++n; });
        benchmark::DoNotOptimize(n);
    }
}
BENCHMARK(BM_ForEachRunWhole10M)->Unit(benchmark::kMillisecond);

// A snapshot of the whole layer, for undo and recovery.
void BM_Snapshot10M(benchmark::State& state)
{
    const ColorLayer& layer = colorized();
    for (auto _ : state)
        benchmark::DoNotOptimize(layer.snapshot());
}
BENCHMARK(BM_Snapshot10M)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
