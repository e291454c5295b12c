// The selected-text check over 1 MB selections, beside the one counting pass
// over the same characters that any check must make, and the literal
// per-bracer search on a 64 KB slice of the same text.
#include "bracers/modbracermatcher.h"

#include <QString>
#include <algorithm>
#include <benchmark/benchmark.h>

using namespace zarn::bracers;

namespace {

// Sizes count QChars of two bytes each, so the 1 MB text is 1,048,576 characters and takes 2 MiB
// in memory.
constexpr qsizetype kSize = 1 << 20;
constexpr qsizetype kSlice = 64 << 10;

QString scriptText()
{
    static const QString kLines[] = {
        QStringLiteral("/action {Joe says, '%0'} {do this;/var {yuck} {do that};do stuff} {}\r\n"),
        QStringLiteral(
            "/alias {greet} {/showme {@AnsiBold()Hello @Len($name)};/var {count} {@Math($count+1)}}\r\n"),
        QStringLiteral("/~ a note with (round) and {curly} bracers\r\n"),
        QStringLiteral("/if {$count > 3} {/echo {done (really)}} {/echo {not yet}}\r\n"),
    };
    QString s;
    // The loop stops after the first whole line that reaches kSize, and each line is shorter than
    // the 200 spare characters, so the appends stay within the reservation.
    s.reserve(kSize + 200);
    for (int k = 0; s.size() < kSize; ++k)
        s += kLines[k % std::size(kLines)];
    // The cut may fall inside a line, which can leave the last bracers of the text open.
    s.truncate(kSize);
    return s;
}

// A few hundred openers that never close, then nesting half the selection deep.
QString adversarialText()
{
    constexpr qsizetype kOpen = 300;
    QString s;
    s.reserve(kSize);
    for (qsizetype k = 0; k < kOpen; ++k)
        s += QStringLiteral("{x");
    // The four blocks share what the openers leave: those take 600 characters, so depth is
    // (1,048,576 - 600) / 4 = 261,994. The division is exact at this size, so the 'y' padding is
    // empty; another size could leave up to three characters for it.
    const qsizetype depth = (kSize - s.size()) / 4;
    s += QString(depth, u'{') + QString(depth, u'(');
    s += QString(depth, u')') + QString(depth, u'}');
    s += QString(kSize - s.size(), u'y');
    return s;
}

const QString& text(int which)
{
    // Both texts are built on the first call, whichever is asked for. The benchmarks call this
    // before their loops, so the building is not timed, and static storage keeps views of the
    // texts valid. The index must be 0 or 1.
    static const QString kTexts[] = { scriptText(), adversarialText() };
    return kTexts[which];
}

const char* label(int which)
{
    return which == 0 ? "script" : "adversarial";
}

void BM_CountPass(benchmark::State& state)
{
    const QString& s = text(int(state.range(0)));
    for (auto _ : state) {
        const auto n = std::count_if(
            s.begin(), s.end(), [](QChar c) { return c == u'{' || c == u'}' || c == u'(' || c == u')'; });
        // Marks the count as used; otherwise the compiler could drop the whole pass.
        benchmark::DoNotOptimize(n);
    }
    state.SetLabel(std::string(label(int(state.range(0)))) + " 1 MB, bound: one counting pass");
    state.SetBytesProcessed(state.iterations() * s.size() * qsizetype(sizeof(QChar)));
}

void BM_CheckBracers(benchmark::State& state)
{
    const QString& s = text(int(state.range(0)));
    size_t reports = 0;
    for (auto _ : state) {
        const CheckResult result = checkBracers(s);
        // Starts again in each iteration, so the counter shows the reports of one check and not a
        // sum over the iterations.
        reports = 0;
        walkReports(result, [&reports](int) {
            ++reports;
            return true;
        });
        benchmark::DoNotOptimize(reports);
    }
    state.SetLabel(std::string(label(int(state.range(0)))) + " 1 MB, with the report walk");
    state.counters["reports"] = double(reports);
    state.SetBytesProcessed(state.iterations() * s.size() * qsizetype(sizeof(QChar)));
}

void BM_LiteralSlice(benchmark::State& state)
{
    // A view, so no text is copied. The adversarial slice takes in the 300 "{x" pairs and then
    // 64,936 more '{'; it ends before the first '(' and holds no closer at all.
    const QStringView s = QStringView(text(int(state.range(0)))).left(kSlice);
    // Declared outside the loop because the counter below reads it after the last iteration.
    CheckResult result;
    for (auto _ : state) {
        checkBracersLiteral(
            s, {}, [](int) { return true; }, &result);
        benchmark::DoNotOptimize(result.unmatched.data());
    }
    state.SetLabel(std::string(label(int(state.range(0)))) + " 64 KB slice, literal per-bracer search");
    state.counters["reports"] = double(result.unmatched.size());
    state.SetBytesProcessed(state.iterations() * s.size() * qsizetype(sizeof(QChar)));
}

void BM_CheckBracersSlice(benchmark::State& state)
{
    const QStringView s = QStringView(text(int(state.range(0)))).left(kSlice);
    for (auto _ : state) {
        // A new result in each iteration, so making and destroying it is part of the time.
        const CheckResult result = checkBracers(s);
        walkReports(result, [](int) { return true; });
        benchmark::DoNotOptimize(result.unmatched.data());
    }
    state.SetLabel(std::string(label(int(state.range(0)))) + " 64 KB slice, linear check");
    state.SetBytesProcessed(state.iterations() * s.size() * qsizetype(sizeof(QChar)));
}

} // namespace

// The argument picks both the text and its label: 0 is the script, 1 the adversarial text.
BENCHMARK(BM_CountPass)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CheckBracers)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CheckBracersSlice)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LiteralSlice)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
