// The whole process's peak memory opening a 10 MB script. Each figure comes
// from a fresh process (this program run again in a child mode), so nothing
// measured before can hide under the peak.
#include "app/frmmain.h"
#include "common/scriptgen.h"
#include "document/scriptdocument.h"
#include "scriptedprompter.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

constexpr qsizetype kMB = 1024 * 1024;
constexpr char kChildFlag[] = "--peak-child=";

// A line of /proc/self/status ("VmHWM", "VmRSS") in MiB.
double statusMiB(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(status, line))
        if (line.compare(0, key.size(), key) == 0)
            return std::stod(line.substr(key.size())) / 1024.0;
    return 0;
}

// The child modes, in a process that has done nothing else.
// empty: the main window without a script; ours: the window opening the
// script as `zarnedit FILE` does; open: the shown window opening it (File >
// Open); bare: a bare widget given the same file.
int runChild(const QString& mode, const QString& programDir, const QString& path, int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    zarn::ScriptedPrompter prompter;
    std::unique_ptr<QWidget> window;
    if (mode == QLatin1String("bare")) {
        auto w = std::make_unique<QPlainTextEdit>();
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        w->setPlainText(QString::fromUtf8(f.readAll()));
        window = std::move(w);
    } else {
        QStringList args;
        if (mode == QLatin1String("ours"))
            args << path;
        window = std::make_unique<zarn::frmMain>(zarn::StartupOptions { programDir, args });
    }
    window->resize(800, 600);
    window->show();
    QCoreApplication::processEvents();
    if (mode == QLatin1String("open")) {
        // File > Open in the window already shown, the dialog answered.
        prompter.answerFile(zarn::FileDialogAnswer { path, 3 });
        static_cast<zarn::frmMain&>(*window).mnuOpen_Click();
        QCoreApplication::processEvents();
    }
    std::printf("%.1f %.1f\n", statusMiB("VmHWM"), statusMiB("VmRSS"));
    std::fflush(stdout);
    _exit(0); // the figures are out; tearing the window down measures nothing
}

struct Figures {
    double peak = 0;
    double resident = 0;
};

Figures child(const char* mode, const QString& programDir, const QString& path)
{
    // The program directory and file names come from QTemporaryDir: no
    // characters the shell would take apart.
    const std::string command = "'" + std::filesystem::read_symlink("/proc/self/exe").string() + "' "
        + kChildFlag + mode + " '" + programDir.toStdString() + "' '" + path.toStdString() + "'";
    Figures f;
    if (FILE* p = popen(command.c_str(), "r")) {
        if (std::fscanf(p, "%lf %lf", &f.peak, &f.resident) != 2)
            f = {};
        pclose(p);
    }
    return f;
}

void BM_PeakOpen10MB(benchmark::State& state)
{
    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("Help"));
    QFile help(dir.filePath(QStringLiteral("Help/00CPhelp.txt")));
    help.open(QIODevice::WriteOnly);
    const QString path = dir.filePath(QStringLiteral("script.txt"));
    {
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(zarnbench::generateScript(10 * kMB).toUtf8());
    }
    Figures empty, ours, open, bare;
    for (auto _ : state) {
        empty = child("empty", dir.path(), path);
        ours = child("ours", dir.path(), path);
        open = child("open", dir.path(), path);
        bare = child("bare", dir.path(), path);
    }
    state.counters["ours_MiB"] = ours.peak;
    state.counters["baseline_MiB"] = bare.peak;
    state.counters["ratio"] = bare.peak > 0 ? ours.peak / bare.peak : 0;
    state.counters["window_MiB"] = empty.peak; // the window without a script
    state.counters["after_MiB"] = ours.resident; // resident once opened
    state.counters["open_MiB"] = open.peak;
}
BENCHMARK(BM_PeakOpen10MB)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::strncmp(argv[1], kChildFlag, std::strlen(kChildFlag)) == 0)
        return runChild(QString::fromLocal8Bit(argv[1] + std::strlen(kChildFlag)),
            QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
