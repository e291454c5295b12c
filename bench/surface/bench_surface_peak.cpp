// The whole process's peak memory opening a 10 MB script, with recovery
// copies on as the program ships. Each figure comes from a fresh process
// (this program run again in a child mode), so nothing measured before can
// hide under the peak. Two shapes of script: the generated one of
// common/scriptgen.h and one made of the examples folder's scripts.
#include "app/frmmain.h"
#include "app/recoverystore.h"
#include "common/barecolours.h"
#include "common/programdir.h"
#include "common/scriptgen.h"
#include "document/scriptdocument.h"
#include "platform/richsurface.h"
#include "scriptedprompter.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScrollBar>
#include <QThread>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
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

// Until the window's recovery copy is on disk and the worker is done with
// it, its timers running as they do in the program; false after a minute.
bool waitForCopy(zarn::frmMain& main)
{
    zarn::RecoveryKeeper* keeper = main.recovery();
    if (!keeper)
        return false;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 60'000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        const QFileInfo copy(keeper->store().copyPath());
        if (copy.exists() && copy.size() > 0) {
            keeper->store().waitForIdle();
            QCoreApplication::processEvents();
            return true;
        }
        QThread::msleep(10);
    }
    return false;
}

// The child modes, in a process that has done nothing else; each prints
// "VmHWM VmRSS" once ready. The window runs with recovery copies on, in a
// folder of the child's own under the program folder, at the program's
// pause and longest wait.
// empty: the main window without a script; ours: the window opening the
// script as `zarnedit FILE` does; open: the shown window opening it (File >
// Open); bare: a bare widget given the same file.
// coloured: open, then Colorize All, figures printed once the recovery copy
// it causes is written; paged: coloured, then every page shown, figures
// printed only then; bare-coloured: a bare widget given the file and its
// token colours as character formats, figures printed, then every page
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
        zarn::StartupOptions options { programDir, {} };
        if (mode == QLatin1String("ours"))
            options.arguments << path;
        options.recovery = true;
        options.recoveryFolder
            = QDir(programDir)
                  .filePath(QStringLiteral("recovery-%1").arg(QCoreApplication::applicationPid()));
        auto w = std::make_unique<zarn::frmMain>(options);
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
        if (!waitForCopy(*main)) {
            std::printf("0 0\n"); // no copy: a zero the table shows
            std::fflush(stdout);
            _exit(1);
        }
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

// About `size` bytes of the examples folder's scripts, one after another
// and again, each round with its numbers drawn afresh (as many digits) and
// the scripts in another order; CR LF line ends, as the editor's Text gives
// them.
QByteArray examplesScript(qsizetype size)
{
    QStringList scripts;
    const QDir dir(QStringLiteral(ZARN_EXAMPLES_DIR));
    for (const QString& name : dir.entryList({ QStringLiteral("*.txt") }, QDir::Files, QDir::Name)) {
        QFile f(dir.filePath(name));
        f.open(QIODevice::ReadOnly);
        QString s = QString::fromUtf8(f.readAll());
        s.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        if (!s.endsWith(QLatin1Char('\n')))
            s += QLatin1Char('\n');
        s.replace(QLatin1String("\n"), QLatin1String("\r\n"));
        scripts << s;
    }
    if (scripts.isEmpty())
        return {};
    std::mt19937 rng(11);
    const QRegularExpression digits(QStringLiteral("\\d+"));
    QByteArray out;
    out.reserve(size + 4096);
    for (int round = 0; out.size() < size; ++round) {
        for (qsizetype k = 0; k < scripts.size() && out.size() < size; ++k) {
            QString s = scripts[(round + k) % scripts.size()];
            qsizetype at = 0;
            for (auto m = digits.match(s); m.hasMatch(); m = digits.match(s, at)) {
                QString n;
                for (qsizetype i = 0; i < m.capturedLength(); ++i)
                    n += QChar(u'0' + char16_t(rng() % 10));
                s.replace(m.capturedStart(), m.capturedLength(), n);
                at = m.capturedEnd();
            }
            out += s.toUtf8();
        }
    }
    return out;
}

// The program folder and the two 10 MB scripts, made once for the run.
struct Fixture {
    zarnbench::ProgramDir dir;
    QString generated = dir.dir.filePath(QStringLiteral("generated.txt"));
    QString examples = dir.dir.filePath(QStringLiteral("examples.txt"));
    qsizetype generatedLines = 0;
    qsizetype examplesLines = 0;
    Fixture()
    {
        const QByteArray g = zarnbench::generateScript(10 * kMB).toUtf8();
        const QByteArray e = examplesScript(10 * kMB);
        generatedLines = g.count('\n');
        examplesLines = e.count('\n');
        for (const auto& [path, bytes] : { std::pair { generated, g }, std::pair { examples, e } }) {
            QFile f(path);
            f.open(QIODevice::WriteOnly);
            f.write(bytes);
        }
    }
};

const Fixture& fixture()
{
    static const Fixture f;
    return f;
}

// The script opened by the window with recovery copies on (no copy is due:
// nothing is unsaved), beside a bare widget given the same file. Goal: ours
// < 170 MiB.
void peakOpen(benchmark::State& state, const QString& path)
{
    const Fixture& fx = fixture();
    Figures empty, ours, open, bare;
    for (auto _ : state) {
        empty = firstOf("empty", fx.dir.path(), path);
        ours = firstOf("ours", fx.dir.path(), path);
        open = firstOf("open", fx.dir.path(), path);
        bare = firstOf("bare", fx.dir.path(), path);
    }
    state.counters["ours_MiB"] = ours.peak; // `zarnedit FILE`: peak
    state.counters["after_MiB"] = ours.resident; // resident once opened
    state.counters["open_MiB"] = open.peak; // File > Open in the shown window: peak
    state.counters["window_MiB"] = empty.peak; // the window without a script
    state.counters["baseline_MiB"] = bare.peak; // bare QPlainTextEdit::setPlainText: peak
    state.counters["ratio"] = ratio(ours.peak, bare.peak);
    state.counters["goal_MiB"] = 170;
}

// The script opened (File > Open), coloured by Colorize All and its
// recovery copy written, then paged through to the end, beside a bare
// widget with the same colours as character formats, also paged through.
// Goal: coloured_peak < 250 MiB.
void peakColoured(benchmark::State& state, const QString& path)
{
    const Fixture& fx = fixture();
    Figures coloured, paged;
    std::vector<Figures> bare;
    for (auto _ : state) {
        coloured = firstOf("coloured", fx.dir.path(), path);
        paged = firstOf("paged", fx.dir.path(), path);
        bare = child("bare-coloured", fx.dir.path(), path);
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
    state.counters["goal_MiB"] = 250;
}

void registerAll()
{
    const Fixture& fx = fixture();
    struct Shape {
        std::string name;
        QString path;
    };
    const Shape shapes[] = {
        { "generated script, " + std::to_string(fx.generatedLines) + " lines", fx.generated },
        { "examples script, " + std::to_string(fx.examplesLines) + " lines", fx.examples },
    };
    for (const Shape& s : shapes) {
        const QString path = s.path;
        benchmark::RegisterBenchmark(("PeakOpen10MB/" + s.name + "/opened/recovery on").c_str(),
            [path](benchmark::State& st) { peakOpen(st, path); })
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(
            ("PeakColoured10MB/" + s.name + "/opened, Colorize All, copy written; then paged/recovery on")
                .c_str(),
            [path](benchmark::State& st) { peakColoured(st, path); })
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::strncmp(argv[1], kChildFlag, std::strlen(kChildFlag)) == 0)
        return runChild(QString::fromLocal8Bit(argv[1] + std::strlen(kChildFlag)),
            QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), argc, argv);
    benchmark::Initialize(&argc, argv);
    registerAll();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
