// Offset to position and back on 10 MB texts, each timed in alternation
// with the document's own findBlock at the same points: a shared machine's
// slow spells land on both and cancel in the ratio.
#include "common/qtbenchmain.h"
#include "common/scriptgen.h"
#include "document/offsetmap.h"

#include <QGuiApplication>
#include <QStringList>
#include <QTextBlock>
#include <QTextDocument>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <random>
#include <string>
#include <vector>

using zarn::OffsetMap;

namespace {

constexpr qsizetype kSize = 10 << 20;
constexpr int kBatch = 256; // look-ups per timed call
constexpr int kBatches = 16; // distinct batches, cycled
constexpr int kRounds = 400; // timed calls of each side

// Runs of thousands of empty lines, lines of 0 to 100k characters spread
// evenly in log scale, and now and then one of 100k to 400k.
QString adversarialText()
{
    std::mt19937 rng(11);
    auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    QStringList lines;
    qsizetype size = 0;
    while (size < kSize) {
        const int kind = pick(0, 9);
        if (kind < 3) {
            const int n = pick(1000, 20000);
            lines << QStringList(n, QString());
            size += n;
        } else if (kind == 3) {
            const int n = pick(100'000, 400'000);
            lines << QString(n, u'x');
            size += n + 1;
        } else {
            for (int k = pick(10, 100); k > 0; --k) {
                const int n
                    = int(std::exp(std::uniform_real_distribution<double>(0, std::log(100'000.0))(rng)));
                lines << QString(n - 1, u'y');
                size += n;
            }
        }
    }
    return lines.join(u'\n');
}

struct Text {
    QTextDocument doc;
    OffsetMap map { &doc };
    explicit Text(const QString& plain)
    {
        doc.setUndoRedoEnabled(false);
        doc.setPlainText(plain);
    }
};

Text& text(int which)
{
    static Text script(QString(zarnbench::script(kSize)).replace(QLatin1String("\r\n"), QLatin1String("\n")));
    static Text adversarial(adversarialText());
    return which == 0 ? script : adversarial;
}

enum Pattern { Anywhere, Near, OnBreaks };

const char* patternLabel(int pattern)
{
    static const char* const kLabels[]
        = { ", random points", ", near the previous", ", breaks of random blocks" };
    return kLabels[pattern];
}

// Random offsets over the whole text; a walk a few hundred characters at a
// time, as reads near the previous one go; or the CR or LF of a random
// block, which lands in the runs of empty lines as often as they are long.
std::vector<int> offsets(const Text& t, int pattern)
{
    std::mt19937 rng(3);
    std::uniform_int_distribution<int> anywhere(0, t.map.length());
    std::uniform_int_distribution<int> step(-300, 300);
    std::uniform_int_distribution<int> block(0, t.doc.blockCount() - 1);
    std::vector<int> out;
    for (int i = 0, o = anywhere(rng); i < kBatch * kBatches; ++i) {
        if (pattern == Anywhere) {
            o = anywhere(rng);
        } else if (pattern == Near) {
            o = std::clamp(o + step(rng), 0, t.map.length());
        } else {
            const QTextBlock b = t.doc.findBlockByNumber(block(rng));
            o = t.map.startOffset(b) + b.length() - 1 + i % 2;
        }
        out.push_back(o);
    }
    return out;
}

double median(std::vector<double> v)
{
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return v[v.size() / 2];
}

// Microseconds per look-up of one batch.
template <typename F> double timeBatch(const int* points, F&& lookUp)
{
    const auto t0 = std::chrono::steady_clock::now();
    for (int k = 0; k < kBatch; ++k)
        benchmark::DoNotOptimize(lookUp(points[k]));
    const auto t1 = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::micro>(t1 - t0).count() / kBatch;
}

// Alternates a batch of ours with a batch of findBlock at the same
// positions, the order swapped every round.
template <typename Ours>
void interleaved(benchmark::State& state, const std::vector<int>& ourPoints,
    const std::vector<int>& positions, Ours&& ours)
{
    const QTextDocument& doc = text(int(state.range(0))).doc;
    auto baseline = [&doc](int position) { return doc.findBlock(position).fragmentIndex(); };
    std::vector<double> a;
    std::vector<double> b;
    for (auto _ : state) {
        for (int round = 0; round < kRounds; ++round) {
            const size_t at = size_t(round % kBatches) * kBatch;
            if (round % 2) {
                a.push_back(timeBatch(&ourPoints[at], ours));
                b.push_back(timeBatch(&positions[at], baseline));
            } else {
                b.push_back(timeBatch(&positions[at], baseline));
                a.push_back(timeBatch(&ourPoints[at], ours));
            }
        }
        state.SetIterationTime(median(a) * kBatch * kRounds / 1e6);
    }
    const double oursUs = median(a);
    const double baseUs = median(b);
    state.counters["ours_us"] = oursUs;
    state.counters["findBlock_us"] = baseUs;
    state.counters["ratio"] = oursUs / baseUs;
    state.counters["blocks"] = doc.blockCount();
    state.SetLabel(
        std::string(state.range(0) == 0 ? "script" : "adversarial") + patternLabel(int(state.range(1))));
}

// Block look-ups per conversion over the points, from where the timed runs
// left the kept block.
template <typename F> double probesPer(const OffsetMap& map, const std::vector<int>& points, F&& lookUp)
{
    double probes = 0;
    for (int p : points) {
        lookUp(p);
        probes += map.lastProbes();
    }
    return probes / double(points.size());
}

void BM_OffsetToPosition10MB(benchmark::State& state)
{
    Text& t = text(int(state.range(0)));
    const std::vector<int> points = offsets(t, int(state.range(1)));
    std::vector<int> positions;
    for (int o : points)
        positions.push_back(t.map.toPosition(o));
    auto ours = [&t](int offset) { return t.map.toPosition(offset); };
    interleaved(state, points, positions, ours);
    state.counters["probes"] = probesPer(t.map, points, ours);
}
BENCHMARK(BM_OffsetToPosition10MB)
    ->ArgsProduct({ { 0, 1 }, { Anywhere, Near, OnBreaks } })
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_PositionToOffset10MB(benchmark::State& state)
{
    Text& t = text(int(state.range(0)));
    std::vector<int> positions;
    for (int o : offsets(t, int(state.range(1))))
        positions.push_back(t.map.toPosition(o));
    auto ours = [&t](int position) { return t.map.toOffset(position); };
    interleaved(state, positions, positions, ours);
    state.counters["probes"] = probesPer(t.map, positions, ours);
}
BENCHMARK(BM_PositionToOffset10MB)
    ->ArgsProduct({ { 0, 1 }, { Anywhere, Near, OnBreaks } })
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

ZARN_QT_BENCHMARK_MAIN(QGuiApplication)
