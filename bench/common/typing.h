#pragma once

#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <vector>

// Typing into a shown editor widget, as the key-press benchmarks time it.
namespace zarnbench {

// Shown at `size` with the caret in the middle of the text.
inline void showAtMiddle(QPlainTextEdit& w, QWidget* window, QSize size)
{
    window->resize(size);
    window->show();
    QTextCursor c = w.textCursor();
    c.setPosition(w.document()->characterCount() / 2);
    w.setTextCursor(c);
    QCoreApplication::processEvents();
}

// The window under test becomes the active one, untimed.
inline void activate(QPlainTextEdit& w, QWidget* window)
{
    window->activateWindow();
    w.setFocus();
    QCoreApplication::processEvents();
}

// The first key after the switch costs many times a later one, so it is
// typed here too.
inline void focusOn(QPlainTextEdit& w, QWidget* window)
{
    activate(w, window);
    QTest::keyClick(&w, Qt::Key_A);
    QTest::keyClick(&w, Qt::Key_Backspace);
    QCoreApplication::processEvents();
}

// Microseconds of one typed pair: a key and its Backspace, events processed.
inline double keyPairUs(QPlainTextEdit& w)
{
    using Clock = std::chrono::steady_clock;
    const auto t0 = Clock::now();
    QTest::keyClick(&w, Qt::Key_A);
    QTest::keyClick(&w, Qt::Key_Backspace);
    QCoreApplication::processEvents();
    return std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
}

// Key pairs typed into two shown widgets in alternation, each pair timed on
// its own: `rounds` blocks of `pairs` pairs in each, the first of each round
// alternating. Microseconds per pair.
struct PairSamples {
    std::vector<double> ours;
    std::vector<double> baseline;
};
inline PairSamples typePairsAlternating(QPlainTextEdit& ours, QWidget* oursWindow, QPlainTextEdit& base,
    QWidget* baseWindow, int rounds, int pairs)
{
    PairSamples s;
    s.ours.reserve(size_t(rounds * pairs));
    s.baseline.reserve(size_t(rounds * pairs));
    for (int round = 0; round < rounds; ++round) {
        for (int k = 0; k < 2; ++k) {
            const bool isOurs = (k == 0) == (round % 2 == 0);
            QPlainTextEdit& w = isOurs ? ours : base;
            focusOn(w, isOurs ? oursWindow : baseWindow);
            for (int i = 0; i < pairs; ++i)
                (isOurs ? s.ours : s.baseline).push_back(keyPairUs(w));
        }
    }
    return s;
}

inline double p99(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[std::min(v.size() - 1, size_t(double(v.size()) * 0.99))];
}

} // namespace zarnbench
