/*
 * Measures the peak resident memory of the tool at ZARN_TOOL by running it as a child process, one
 * subcommand per benchmark row. The input files are written once, on the first call of scratch(),
 * and shared by the rows. BM_ToolPeak swaps placeholder words for their paths, and peakOfRun()
 * starts the child and reads its peak from the kernel. The figures are in the counters, not in the
 * times.
 */
#include "common/scriptgen.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr qsizetype kScriptSize = 50'000'000;

// Bytes, and even, so that kBracersSize / 2 pairs fill the file exactly: 10,485,760 bytes are
// 5,242,880 times "{=".
constexpr qsizetype kBracersSize = 10 << 20;

struct Scratch {
    QTemporaryDir dir;
    std::string script;
    std::string bracers; // "{=" over and over: every bracer unmatched
    std::string empty;
    std::string out;
    double size = 0;
};

const Scratch& scratch()
{
    static Scratch* s = [] {
        auto* s = new Scratch;
        s->script = QFile::encodeName(s->dir.filePath(QStringLiteral("bench.txt"))).toStdString();
        s->out = QFile::encodeName(s->dir.filePath(QStringLiteral("bench.out"))).toStdString();
        const QByteArray bytes = zarnbench::generateScript(kScriptSize).toUtf8(); // not kept: see peakOfRun
        QFile f(QString::fromStdString(s->script));
        if (f.open(QIODevice::WriteOnly))
            f.write(bytes);
        s->size = double(bytes.size());
        s->bracers = QFile::encodeName(s->dir.filePath(QStringLiteral("bracers.txt"))).toStdString();
        QFile b(QString::fromStdString(s->bracers));
        if (b.open(QIODevice::WriteOnly))
            b.write(QByteArray("{=").repeated(kBracersSize / 2));
        s->empty = QFile::encodeName(s->dir.filePath(QStringLiteral("empty.txt"))).toStdString();
        // Opening for writing creates the file, and the temporary closes it at once, which leaves
        // it at zero bytes.
        QFile(QString::fromStdString(s->empty)).open(QIODevice::WriteOnly);
        return s;
    }();
    return *s;
}

// Returns the child's peak in KiB, or -1 if it could not be started, was killed by a signal or
// exited above 1. The arguments come by value because execv() wants writable char pointers, which
// point into these strings.
long peakOfRun(std::vector<std::string> args)
{
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    // A forked child's peak starts from this process's resident pages and
    // peak (which building the script raised): the script is not kept, and
    // the peak is reset to what is resident now, so the tool's own shows.
    if (const int refs = ::open("/proc/self/clear_refs", O_WRONLY | O_CLOEXEC); refs >= 0) {
        (void)!::write(refs, "5", 1);
        ::close(refs);
    }
    // Opened before the fork so that the child has little to do before execv(). The descriptor
    // itself closes on exec, but the copies dup2() makes do not inherit that flag, so the tool
    // keeps its three streams.
    const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(null, 0);
        ::dup2(null, 1);
        ::dup2(null, 2);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(null);
    // wait4() reports the usage of this one child; RUSAGE_CHILDREN would give the largest of all
    // children so far. A failed execv() exits with 127 and so counts as a failure below.
    int status = 0;
    rusage usage {};
    if (pid < 0 || ::wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status)
        || WEXITSTATUS(status) > 1) // 1: findings, as check-bracers reports them
        return -1;
    return usage.ru_maxrss;
}

void BM_ToolPeak(benchmark::State& state, std::vector<std::string> options)
{
    const Scratch& s = scratch();
    std::vector<std::string> args { ZARN_TOOL };
    for (const std::string& o : options)
        args.push_back(o == "IN" ? s.script
                : o == "OUT"     ? s.out
                : o == "BRACERS" ? s.bracers
                : o == "EMPTY"   ? s.empty
                                 : o);
    // Picks the divisor of the per-byte counter, so BRACERS must stay the last option and the list
    // must not be empty. The empty-file row is divided by the script's size too.
    const bool bracers = options.back() == "BRACERS";
    long peak = 0;
    for (auto _ : state) {
        peak = peakOfRun(args);
        if (peak < 0) {
            state.SkipWithError("the tool failed");
            return;
        }
    }
    // From KiB: a peak of 102,400 gives 100 MiB, and over the 10,485,760 bytes of bracers 10 bytes
    // per input byte.
    state.counters["peak_MiB"] = double(peak) / 1024;
    state.counters["peak_per_input_byte"] = double(peak) * 1024 / (bracers ? double(kBracersSize) : s.size);
}

} // namespace

BENCHMARK_CAPTURE(BM_ToolPeak, compile, std::vector<std::string> { "compile", "IN", "-o", "OUT" })
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_ToolPeak, colorize_html, std::vector<std::string> { "colorize", "IN", "-o", "OUT" })
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(
    BM_ToolPeak, colorize_rtf, std::vector<std::string> { "colorize", "IN", "--rtf", "-o", "OUT" })
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_ToolPeak, check_bracers, std::vector<std::string> { "check-bracers", "IN" })
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
// The floor of every row: the tool started on an empty file.
BENCHMARK_CAPTURE(BM_ToolPeak, baseline_empty_file, std::vector<std::string> { "check-bracers", "EMPTY" })
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
// 10 MB of "{=": the report names every bracer, the check holds a bit each.
BENCHMARK_CAPTURE(
    BM_ToolPeak, check_bracers_all_unmatched, std::vector<std::string> { "check-bracers", "BRACERS" })
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

BENCHMARK_MAIN();
