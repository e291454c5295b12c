/*
 * Measures how fast rich text is read into a document and written from one, beside a plain copy
 * and a byte search over the same rich text as bounds. Two coloured scripts are generated from
 * token tables, one with far more colour changes than the other, and each is kept with its written
 * form for the whole run. The benchmark argument picks the script, and every benchmark fetches it
 * before its loop, so generating it is not timed. All of them report through the same rate
 * counters, so their figures can be compared directly.
 */
#include "document/rtfcodec.h"

#include <benchmark/benchmark.h>
#include <cstring>
#include <vector>

namespace {

// Compared with the text's length in characters; the tokens are plain ASCII, so characters and
// script bytes agree.
constexpr qsizetype kScriptBytes = 1'000'000;

// A slot indexes kScheme and must stay within 0 to 7.
struct Token {
    const char* text;
    int slot; // colour slot of the scheme
};

// ZarnSC lines tokenised the way the colorizer paints them. The realistic
// script mixes command lines with note lines (about 180k runs per MB); the
// dense one repeats a line where nearly every token changes colour.
const std::vector<std::vector<Token>> kRealistic = {
    { { "/action", 1 }, { " ", 0 }, { "{", 4 }, { "Joe says, '%0'", 0 }, { "}", 4 }, { " ", 0 }, { "{", 4 },
        { "/showme", 1 }, { " ", 0 }, { "{", 4 }, { "$name", 3 }, { " has arrived at the gate", 0 },
        { "};", 4 }, { "/var", 1 }, { " ", 0 }, { "{", 4 }, { "visitors", 0 }, { "}", 4 }, { " ", 0 },
        { "{", 4 }, { "@Eval", 2 }, { "(", 4 }, { "$visitors", 3 }, { " ", 0 }, { "+", 7 }, { " 1", 0 },
        { ")}}", 4 }, { "\n", 0 } },
    { { "/~ counts the visitors and greets each one by name, see the help file", 6 }, { "\n", 0 } },
};
const std::vector<std::vector<Token>> kDense = {
    { { "/action", 1 }, { " ", 0 }, { "{", 4 }, { "Joe says, '%0'", 0 }, { "}", 4 }, { " ", 0 }, { "{", 4 },
        { "do this", 0 }, { ";", 4 }, { "/var", 1 }, { " ", 0 }, { "{", 4 }, { "$yuck", 3 }, { "}", 4 },
        { " ", 0 }, { "{", 4 }, { "@Len", 2 }, { "(", 4 }, { "$x", 3 }, { ")", 4 }, { " ", 0 }, { "+", 7 },
        { " ", 0 }, { "1", 0 }, { "}", 4 }, { ";", 4 }, { "/~", 6 }, { " note", 6 }, { "\n", 0 } },
};

const zarn::ColorValue kScheme[8] = { zarn::colorValue(0, 0, 0), zarn::colorValue(0, 0, 255),
    zarn::colorValue(128, 0, 128), zarn::colorValue(0, 128, 0), zarn::colorValue(255, 0, 0),
    zarn::colorValue(255, 255, 255), zarn::colorValue(128, 128, 128), zarn::colorValue(0, 128, 128) };

zarn::RichFormat defaults()
{
    zarn::RichFormat f;
    f.fontName = QStringLiteral("Courier New");
    f.pointSize = 10;
    return f;
}

// Appends the whole set of lines until the size is reached, so the text ends at a line end and
// slightly over kScriptBytes. The 256 spare characters hold the overshoot.
zarn::RichDocument makeScript(const std::vector<std::vector<Token>>& lines)
{
    zarn::RichDocument d;
    d.text.reserve(kScriptBytes + 256);
    while (d.text.size() < kScriptBytes) {
        for (const auto& line : lines) {
            for (const Token& t : line) {
                // The byte length serves as the run length in characters, which holds only while
                // the tokens are ASCII.
                const int len = int(std::strlen(t.text));
                zarn::RichFormat f = defaults();
                f.color = kScheme[t.slot];
                // Neighbouring tokens of one format become a single run: "/~" and " note" share
                // slot 6 and give one run of 7 characters. This also works across line and table
                // ends.
                if (!d.runs.empty() && d.runs.back().format == f)
                    d.runs.back().length += len;
                else
                    d.runs.push_back({ int(d.text.size()), len, f });
                // Appended after the run is recorded, because a new run takes its start from the
                // text's size before the token.
                d.text += QLatin1StringView(t.text);
            }
        }
    }
    return d;
}

struct Script {
    zarn::RichDocument doc;
    QByteArray rtf;
};

const Script& script(int dense)
{
    static const Script scripts[2] = { { makeScript(kRealistic), {} }, { makeScript(kDense), {} } };
    static const bool written = [] {
        for (const Script& s : scripts)
            const_cast<Script&>(s).rtf = zarn::rtf::write(s.doc, defaults());
        return true;
    }();
    (void)written;
    return scripts[dense];
}

// MB/s of rich text (read or written) and of the script's own text, with
// the runs per MB of script so the density is on the same line.
void setRate(benchmark::State& state, const Script& s)
{
    // The library multiplies such a counter by the iterations and divides by the time, so each
    // value is the amount for one iteration: 5 MB of rich text read 20 times a second shows as
    // 100.
    const auto rate = benchmark::Counter::kIsIterationInvariantRate;
    state.counters["rtf_MB/s"] = benchmark::Counter(double(s.rtf.size()) / 1e6, rate);
    state.counters["script_MB/s"] = benchmark::Counter(double(s.doc.text.size()) / 1e6, rate);
    // Scaled to a million characters, since the text is a little longer than that.
    state.counters["runs_per_MB"] = double(s.doc.runs.size()) * 1e6 / double(s.doc.text.size());
}

void BM_RtfRead(benchmark::State& state)
{
    const Script& s = script(int(state.range(0)));
    for (auto _ : state) {
        auto doc = zarn::rtf::read(s.rtf);
        benchmark::DoNotOptimize(doc);
    }
    setRate(state, s);
}

void BM_RtfWrite(benchmark::State& state)
{
    const Script& s = script(int(state.range(0)));
    // The same defaults that the stored rich text was written with, so its size fits the output
    // being timed. They are built once, outside the timing.
    const zarn::RichFormat d = defaults();
    for (auto _ : state) {
        QByteArray rtf = zarn::rtf::write(s.doc, d);
        benchmark::DoNotOptimize(rtf);
    }
    setRate(state, s);
}

// Bounds over the same rich text: a copy, and a memchr pass for every '\'.
void BM_MemcpyBound(benchmark::State& state)
{
    const Script& s = script(int(state.range(0)));
    // Allocated before the loop, so only the copy is timed.
    std::vector<char> out(size_t(s.rtf.size()));
    for (auto _ : state) {
        std::memcpy(out.data(), s.rtf.constData(), out.size());
        // Makes the compiler treat the copied bytes as read, so the copy is not dropped.
        benchmark::ClobberMemory();
    }
    setRate(state, s);
}

void BM_MemchrBound(benchmark::State& state)
{
    const Script& s = script(int(state.range(0)));
    for (auto _ : state) {
        const char* p = s.rtf.constData();
        const char* end = p + s.rtf.size();
        size_t n = 0;
        // The search length shrinks with each hit. If the last byte is a backslash, p reaches end,
        // the length is 0 and memchr returns null, which ends the loop.
        while ((p = static_cast<const char*>(std::memchr(p, '\\', size_t(end - p))))) {
            ++n;
            // Steps past the hit; without it the same backslash would be found forever.
            ++p;
        }
        benchmark::DoNotOptimize(n);
    }
    setRate(state, s);
}

// Argument 0: the realistic script; 1: the dense one.
BENCHMARK(BM_RtfRead)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RtfWrite)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemcpyBound)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemchrBound)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
