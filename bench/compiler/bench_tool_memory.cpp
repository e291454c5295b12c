/*
 * Measures the peak memory of the command-line tool on a script of 50 million characters, running
 * it as a child process for each command. The input is generated and written to a temporary folder
 * once, the placeholders in each command are replaced by real paths, and the child's peak is taken
 * from the usage the system returns when it is waited for.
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

struct Scratch {
    QTemporaryDir dir;
    std::string script;
    std::string out;
    double size = 0;
};

const Scratch& scratch()
{
    static Scratch* s = [] {
        auto* s = new Scratch;
        s->script = QFile::encodeName(s->dir.filePath(QStringLiteral("bench.txt"))).toStdString();
        s->out = QFile::encodeName(s->dir.filePath(QStringLiteral("bench.out"))).toStdString();
        const QByteArray bytes = zarnbench::script(kScriptSize).toUtf8();
        QFile f(QString::fromStdString(s->script));
        if (f.open(QIODevice::WriteOnly))
            f.write(bytes);
        // Size in UTF-8 bytes, the divisor of the per-byte counter.
        s->size = double(bytes.size());
        return s;
    }();
    return *s;
}

// Returns the child's ru_maxrss, or -1 on failure. The arguments come by value because argv points
// into these strings, which must live until execv.
long peakOfRun(std::vector<std::string> args)
{
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    // execv finds the end of the list by this null.
    argv.push_back(nullptr);
    // The descriptor itself closes on exec, but the copies dup2 makes do not inherit that flag, so
    // the tool keeps its three standard streams.
    const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    const pid_t pid = ::fork();
    // Reaching _exit means execv failed; status 127 then makes the parent return -1.
    if (pid == 0) {
        ::dup2(null, 0);
        ::dup2(null, 1);
        ::dup2(null, 2);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(null);
    int status = 0;
    rusage usage {};
    // The pid test comes first, since wait4 with -1 would wait for any child.
    if (pid < 0 || ::wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return usage.ru_maxrss;
}

void BM_ToolPeak(benchmark::State& state, std::vector<std::string> options)
{
    const Scratch& s = scratch();
    std::vector<std::string> args { ZARN_TOOL };
    // Only a whole argument equal to IN or OUT is replaced.
    for (const std::string& o : options)
        args.push_back(o == "IN" ? s.script : o == "OUT" ? s.out : o);
    long peak = 0;
    for (auto _ : state) {
        peak = peakOfRun(args);
        if (peak < 0) {
            state.SkipWithError("the tool failed");
            return;
        }
    }
    // Linux gives the peak in KiB: 204,800 is 200 MiB, or about 4.2 bytes per input byte.
    state.counters["peak_MiB"] = double(peak) / 1024;
    state.counters["peak_per_input_byte"] = double(peak) * 1024 / s.size;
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

BENCHMARK_MAIN();
