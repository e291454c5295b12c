#pragma once

#include <QByteArray>
#include <benchmark/benchmark.h>

// The main of a benchmark that needs a Qt application (QGuiApplication or
// QApplication), on the offscreen platform unless one is named.
#define ZARN_QT_BENCHMARK_MAIN(App)                                                                          \
    int main(int argc, char** argv)                                                                          \
    {                                                                                                        \
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))                                                  \
            qputenv("QT_QPA_PLATFORM", "offscreen");                                                         \
        App app(argc, argv);                                                                                 \
        benchmark::Initialize(&argc, argv);                                                                  \
        benchmark::RunSpecifiedBenchmarks();                                                                 \
        benchmark::Shutdown();                                                                               \
        return 0;                                                                                            \
    }
