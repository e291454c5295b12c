#pragma once

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <vector>

namespace zarnbench {

struct Medians {
    double oursUs = 0;
    double baselineUs = 0;
    double ratio() const { return baselineUs > 0 ? oursUs / baselineUs : 0; }
};

inline double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Times `ours` and `baseline` in alternation, `rounds` times each, so that a
// slow spell of a shared machine lands on both and cancels in the ratio.
// `prepare(bool ours)`, untimed, runs before each timed call; each call's
// time is divided by `perCall` (operations it performs).
template <typename Ours, typename Baseline, typename Prepare>
Medians interleave(int rounds, Ours&& ours, Baseline&& baseline, Prepare&& prepare, int perCall = 1)
{
    using Clock = std::chrono::steady_clock;
    std::vector<double> a, b;
    a.reserve(size_t(rounds));
    b.reserve(size_t(rounds));
    auto time = [&](auto& f) {
        const auto t0 = Clock::now();
        f();
        const auto t1 = Clock::now();
        return std::chrono::duration<double, std::micro>(t1 - t0).count() / perCall;
    };
    for (int i = 0; i < rounds; ++i) {
        // Alternate which goes first: neither always inherits a warm cache.
        const bool oursFirst = i % 2 == 0;
        for (int k = 0; k < 2; ++k) {
            const bool isOurs = (k == 0) == oursFirst;
            prepare(isOurs);
            if (isOurs)
                a.push_back(time(ours));
            else
                b.push_back(time(baseline));
        }
    }
    return { median(std::move(a)), median(std::move(b)) };
}

template <typename Ours, typename Baseline> Medians interleave(int rounds, Ours&& ours, Baseline&& baseline)
{
    return interleave(rounds, ours, baseline, [](bool) {});
}

// Runs the comparison once (use with ->Iterations(1)->UseManualTime()) and
// reports both medians and their ratio; the benchmark's own time is ours.
template <typename Measure> void reportInterleaved(benchmark::State& state, Measure&& measure)
{
    Medians m;
    for (auto _ : state) {
        m = measure();
        state.SetIterationTime(m.oursUs / 1e6);
    }
    state.counters["ours_us"] = m.oursUs;
    state.counters["baseline_us"] = m.baselineUs;
    state.counters["ratio"] = m.ratio();
}

} // namespace zarnbench
