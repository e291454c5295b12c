// The whole process's peak memory opening a 10 MB script. Each figure comes
// from a fresh process (this program run again in a child mode), so nothing
// measured before can hide under the peak.
#include "app/frmmain.h"
#include "common/barecolours.h"
#include "common/programdir.h"
#include "common/scriptgen.h"
#include "document/scriptdocument.h"
#include "platform/richsurface.h"
#include "scriptedprompter.h"

#include <QApplication>
#include <QFile>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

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

void printFigures()
{
    std::printf("%.1f %.1f\n", statusMiB("VmHWM"), statusMiB("VmRSS"));
    std::fflush(stdout);
}

// Every page of the view painted once, top to bottom.
void pageThrough(QPlainTextEdit& w)
{
    QScrollBar* bar = w.verticalScrollBar();
    while (bar->value() < bar->maximum()) {
        bar->setValue(bar->value() + bar->pageStep());
        QCoreApplication::processEvents();
    }
}

// The child modes, in a process that has done nothing else; each prints
// "VmHWM VmRSS" once ready.
// empty: the main window without a script; ours: the window opening the
// script as `zarnedit FILE` does; open: the shown window opening it (File >
// Open); bare: a bare widget given the same file.
// coloured: open, then Colorize All; paged: coloured, then every page shown,
// figures printed only then; bare-coloured: a bare widget given the file and
// its token colours as character formats, figures printed, then every page
// shown and the figures printed again.
int runChild(const QString& mode, const QString& programDir, const QString& path, int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    zarn::ScriptedPrompter prompter;
    const bool bare = mode.startsWith(QLatin1String("bare"));
    const bool coloured = mode == QLatin1String("coloured") || mode == QLatin1String("paged");
    const bool paging = mode == QLatin1String("paged") || mode == QLatin1String("bare-coloured");
    std::unique_ptr<QWidget> window;
    QPlainTextEdit* editor = nullptr;
    zarn::frmMain* main = nullptr;
    if (bare) {
        auto w = std::make_unique<QPlainTextEdit>();
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        // The text and runs live only while the colours are merged, as
        // Colorize All held them.
        const QString text = QString::fromUtf8(f.readAll());
        if (mode == QLatin1String("bare"))
            w->setPlainText(text);
        else
            zarnbench::colourBare(*w, text);
        editor = w.get();
        window = std::move(w);
    } else {
        QStringList args;
        if (mode == QLatin1String("ours"))
            args << path;
        auto w = std::make_unique<zarn::frmMain>(zarn::StartupOptions { programDir, args });
        main = w.get();
        editor = &w->editor();
        window = std::move(w);
    }
    window->resize(800, 600);
    window->show();
    QCoreApplication::processEvents();
    if (main && (mode == QLatin1String("open") || coloured)) {
        // File > Open in the window already shown, the dialog answered.
        prompter.answerFile(zarn::FileDialogAnswer { path, 3 });
        main->mnuOpen_Click();
        QCoreApplication::processEvents();
    }
    if (coloured) {
        main->ColorizeIt(1, main->document().length());
        QCoreApplication::processEvents();
    }
    if (mode != QLatin1String("paged"))
        printFigures();
    if (paging) {
        pageThrough(*editor);
        printFigures();
    }
    _exit(0); // the figures are out; tearing the window down measures nothing
}

struct Figures {
    double peak = 0;
    double resident = 0;
};

// The figures a child mode prints, in order.
std::vector<Figures> child(const char* mode, const QString& programDir, const QString& path)
{
    // The program directory and file names come from QTemporaryDir: no
    // characters the shell would take apart.
    const std::string command = "'" + std::filesystem::read_symlink("/proc/self/exe").string() + "' "
        + kChildFlag + mode + " '" + programDir.toStdString() + "' '" + path.toStdString() + "'";
    std::vector<Figures> figures;
    if (FILE* p = popen(command.c_str(), "r")) {
        Figures f;
        while (std::fscanf(p, "%lf %lf", &f.peak, &f.resident) == 2)
            figures.push_back(f);
        pclose(p);
    }
    return figures;
}

// The first figures a child mode prints, or zeros.
Figures firstOf(const char* mode, const QString& programDir, const QString& path)
{
    const auto figures = child(mode, programDir, path);
    return figures.empty() ? Figures {} : figures.front();
}

double ratio(double ours, double baseline)
{
    return baseline > 0 ? ours / baseline : 0;
}

// The program folder and the 10 MB script, made once for the run.
struct Fixture {
    zarnbench::ProgramDir dir;
    QString path = dir.dir.filePath(QStringLiteral("script.txt"));
    Fixture()
    {
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(zarnbench::generateScript(10 * kMB).toUtf8());
    }
};

const Fixture& fixture()
{
    static const Fixture f;
    return f;
}

void BM_PeakOpen10MB(benchmark::State& state)
{
    const Fixture& fx = fixture();
    Figures empty, ours, open, bare;
    for (auto _ : state) {
        empty = firstOf("empty", fx.dir.path(), fx.path);
        ours = firstOf("ours", fx.dir.path(), fx.path);
        open = firstOf("open", fx.dir.path(), fx.path);
        bare = firstOf("bare", fx.dir.path(), fx.path);
    }
    state.counters["ours_MiB"] = ours.peak;
    state.counters["baseline_MiB"] = bare.peak;
    state.counters["ratio"] = ratio(ours.peak, bare.peak);
    state.counters["window_MiB"] = empty.peak; // the window without a script
    state.counters["after_MiB"] = ours.resident; // resident once opened
    state.counters["open_MiB"] = open.peak;
}
BENCHMARK(BM_PeakOpen10MB)->Iterations(1)->Unit(benchmark::kMillisecond);

// A 10 MB script opened and coloured by Colorize All, and then paged through
// to the end (goal: < 170 MB resident and peak, both), beside a bare widget
// with the same colours as character formats, also paged through.
void BM_PeakColoured10MB(benchmark::State& state)
{
    const Fixture& fx = fixture();
    Figures coloured, paged;
    std::vector<Figures> bare;
    for (auto _ : state) {
        coloured = firstOf("coloured", fx.dir.path(), fx.path);
        paged = firstOf("paged", fx.dir.path(), fx.path);
        bare = child("bare-coloured", fx.dir.path(), fx.path);
    }
    bare.resize(2);
    state.counters["coloured_peak_MiB"] = coloured.peak;
    state.counters["coloured_rss_MiB"] = coloured.resident;
    state.counters["paged_peak_MiB"] = paged.peak;
    state.counters["paged_rss_MiB"] = paged.resident;
    state.counters["baseline_coloured_peak_MiB"] = bare[0].peak;
    state.counters["baseline_coloured_rss_MiB"] = bare[0].resident;
    state.counters["baseline_paged_peak_MiB"] = bare[1].peak;
    state.counters["baseline_paged_rss_MiB"] = bare[1].resident;
    state.counters["coloured_ratio"] = ratio(coloured.peak, bare[0].peak);
    state.counters["paged_ratio"] = ratio(paged.peak, bare[1].peak);
    state.counters["goal_MiB"] = 170e6 / kMB;
}
BENCHMARK(BM_PeakColoured10MB)->Iterations(1)->Unit(benchmark::kMillisecond);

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
