// Replace All and Find Next on large scripts.
#include "common/interleave.h"
#include "common/qtbenchmain.h"
#include "common/scriptgen.h"
#include "document/scriptdocument.h"
#include "document/textmatch.h"
#include "search/replacescan.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>
#include <chrono>

namespace {

constexpr qsizetype kMB = 1024 * 1024;

// The replacements of a plan in the document's form.
std::vector<zarn::Replacement> toDocument(const std::vector<zarn::search::Replacement>& plan)
{
    std::vector<zarn::Replacement> out;
    out.reserve(plan.size());
    for (const auto& r : plan)
        out.push_back({ r.start, r.length, r.text });
    return out;
}

// A 1 MB script holding `matches` occurrences of a word no line has.
QString scriptWithMatches(int matches)
{
    QString text = zarnbench::script(kMB);
    const qsizetype step = text.size() / matches;
    for (int i = matches - 1; i >= 0; --i)
        text.insert(qsizetype(i) * step, QStringLiteral("Zorp"));
    return text;
}

// Replace All over 1 MB with 10,000 matches, plan and one edit, beside the
// per-position loop that re-reads the text after each replacement, run on a
// 64 KB slice (the whole of it would take minutes).
void BM_ReplaceAll1MB(benchmark::State& state)
{
    const QString text = scriptWithMatches(10000);
    const QString slice = text.left(64 * 1024);
    zarnbench::reportInterleaved(state, [&] {
        zarn::ScriptDocument doc;
        zarn::ScriptDocument small;
        return zarnbench::interleave(
            5,
            [&] {
                const QString now = doc.text();
                doc.replaceAll(toDocument(zarn::search::replaceAllPlan(now, u"zorp", u"Grak", true)));
            },
            [&] {
                // The literal loop: one replacement at a time, the text read
                // again at every position.
                const QString what = QStringLiteral("zorp");
                for (int s = 1; s + int(what.size()) - 1 <= small.length();) {
                    const QString now = small.text();
                    if (zarn::textmatch::matchesAt(now, s - 1, what, false)) {
                        small.replace(s - 1, int(what.size()), QStringLiteral("Grak"));
                        s += 4;
                    } else {
                        ++s;
                    }
                }
            },
            [&](bool ours) {
                if (ours)
                    doc.setText(text);
                else
                    small.setText(slice);
            });
    });
    state.counters["matches"] = 10000;
    state.counters["goal_ms"] = 100;
}
BENCHMARK(BM_ReplaceAll1MB)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// Find Next through 10 MB: each search from just past the previous match,
// case ignored (the slower rule), over a word 40 per MB; and one search that
// runs to the end without a match.
void BM_FindNext10MB(benchmark::State& state)
{
    QString text = zarnbench::script(10 * kMB);
    const qsizetype step = text.size() / 400;
    for (int i = 399; i >= 0; --i)
        text.insert(qsizetype(i) * step, QStringLiteral("Zorp"));
    zarn::ScriptDocument doc;
    doc.setText(text);
    doc.text();
    std::vector<double> each;
    double missMs = 0;
    for (auto _ : state) {
        int at = 0;
        for (int found = doc.find(QStringLiteral("zorp"), at); found >= 0;
             found = doc.find(QStringLiteral("zorp"), at)) {
            at = found + 4;
            (void)found;
        }
        using Clock = std::chrono::steady_clock;
        at = 0;
        for (;;) {
            const auto t0 = Clock::now();
            const int found = doc.find(QStringLiteral("zorp"), at);
            each.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
            if (found < 0)
                break;
            at = found + 4;
        }
        const auto t0 = Clock::now();
        benchmark::DoNotOptimize(doc.find(QStringLiteral("no such word"), 0));
        missMs = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        state.SetIterationTime(zarnbench::median(each) / 1e3);
    }
    std::sort(each.begin(), each.end());
    state.counters["searches"] = double(each.size());
    state.counters["median_ms"] = zarnbench::median(each);
    state.counters["max_ms"] = each.empty() ? 0 : each.back();
    state.counters["whole_10MB_miss_ms"] = missMs;
    state.counters["goal_ms"] = 20;
}
BENCHMARK(BM_FindNext10MB)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

ZARN_QT_BENCHMARK_MAIN(QGuiApplication)
