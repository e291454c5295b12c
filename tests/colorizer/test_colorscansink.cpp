// The scan read through a raw text's two pieces (one U+2029 per break) must
// hand its sink the runs scan() gives over the CR LF text, each with the raw
// characters it covers, wherever the pieces are cut.
#include "colorizer/colorscan.h"

#include <QString>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

using zarn::colorizer::ColorRun;
using zarn::colorizer::RawPieces;

namespace {

constexpr QChar kBreak = QChar::ParagraphSeparator;

struct SinkRun {
    ColorRun run;
    int rawStart;
    int rawLength;
    bool operator==(const SinkRun&) const = default;
};

void PrintTo(const SinkRun& r, std::ostream* os)
{
    *os << "{" << r.run.start << "+" << r.run.length << " slot " << int(r.run.slot) << " raw " << r.rawStart
        << "+" << r.rawLength << "}";
}

QString rawOf(const QString& crlf)
{
    return QString(crlf).replace(QLatin1String("\r\n"), QString(kBreak));
}

// The runs of the CR LF text with the raw characters that their offsets
// fall on: both halves of a CR LF fall on its break.
std::vector<SinkRun> expectedRuns(const QString& crlf, int nStart, int nLength, const QString& cmd)
{
    std::vector<int> rawAt;
    int raw = 0;
    for (qsizetype i = 0; i < crlf.size(); ++i) {
        rawAt.push_back(raw);
        if (crlf[i] == u'\r' && i + 1 < crlf.size() && crlf[i + 1] == u'\n')
            rawAt.push_back(raw), ++i;
        ++raw;
    }
    std::vector<SinkRun> out;
    for (const ColorRun& r : zarn::colorizer::scan(crlf, nStart, nLength, cmd)) {
        const int from = rawAt[std::size_t(r.start)];
        out.push_back({ r, from, rawAt[std::size_t(r.start + r.length - 1)] + 1 - from });
    }
    return out;
}

std::vector<SinkRun> sinkRuns(RawPieces pieces, int nStart, int nLength, const QString& cmd)
{
    std::vector<SinkRun> out;
    zarn::colorizer::scan(
        pieces, nStart, nLength, cmd, [&out](const ColorRun& r, int rawStart, int rawLength) {
            out.push_back({ r, rawStart, rawLength });
        });
    return out;
}

// Every cut of the raw text: the gap before or after a break, at either end.
void expectSameAtEveryCut(const QString& crlf, int nStart, int nLength, const QString& cmd)
{
    const QString raw = rawOf(crlf);
    const std::vector<SinkRun> expected = expectedRuns(crlf, nStart, nLength, cmd);
    for (qsizetype cut = 0; cut <= raw.size(); ++cut) {
        const RawPieces pieces { QStringView(raw).left(cut), QStringView(raw).mid(cut) };
        ASSERT_EQ(sinkRuns(pieces, nStart, nLength, cmd), expected)
            << "text \"" << QString(crlf).replace(QLatin1String("\r\n"), QLatin1String("|")).toStdString()
            << "\" cmd \"" << cmd.toStdString() << "\" range " << nStart << "+" << nLength << " cut " << cut;
    }
}

TEST(RawScan, SinkGetsTheRunsOfTheCrLfText)
{
    struct Row {
        const char* text;
        const char* cmd;
    };
    // Runs that stop at, run over or start on a break, with the command
    // character a half of one too.
    const Row rows[] = {
        { "/~ a note\r\nnext {x}", "/" },
        { "/cmd\r\nmore} $v\r\n;", "/" },
        { "@proc\r\n(x) @p\r\n", "/" },
        { "$name\r\n$1\r\n%1\r\n", "/" },
        { "\r\n\r\n/a\r\n\r\n", "/" },
        { "a\r\nb\rc\nd\r\r\n\n", "\r" },
        { "a\r\nb\rc\nd\r\r\n\n;x", "\n" },
        { "x\r\n/y\r\n}", "\xe2\x80\xa9" },
        { "\\\r\n/a \\/b\r\n$a\\/c", "\\" },
        { "{x}\r\n", "" },
    };
    for (const Row& row : rows) {
        const QString text = QString::fromUtf8(row.text);
        const QString cmd = QString::fromUtf8(row.cmd);
        const int size = int(text.size());
        for (int nStart = 1; nStart <= size + 1; ++nStart) {
            for (int nLength = -1; nLength <= size - nStart + 2; ++nLength) {
                expectSameAtEveryCut(text, nStart, nLength, cmd);
                if (testing::Test::HasFatalFailure())
                    return;
            }
        }
    }
}

TEST(RawScan, SinkGetsTheRunsOfGeneratedScripts)
{
    const char* const tokens[] = { "/", "#", "\\", "@", "$", "%", "(", ")", "{", "}", ";", " ", "\r\n",
        "\r\n", "\r\n", "\r", "\n", "~", "*", "&", "=", "0", "5", "a", "Len", "\xc2\xa7" };
    const char* const commands[] = { "/", "#", "(", " ", "5", "\\", "\xc2\xa7", "", "\r", "\n" };
    std::mt19937 rng(77);
    std::uniform_int_distribution<std::size_t> pick(0, std::size(tokens) - 1);
    for (int iteration = 0; iteration < 3000; ++iteration) {
        const QString cmd = QString::fromUtf8(commands[iteration % std::size(commands)]);
        QString text;
        for (int k = std::uniform_int_distribution<int>(0, 30)(rng); k > 0; --k)
            text += rng() % 4 == 0 ? cmd.left(1) : QString::fromUtf8(tokens[pick(rng)]);
        const int size = int(text.size());
        int nStart = 1, nLength = size;
        if (iteration % 3 == 1) {
            nStart = std::uniform_int_distribution<int>(1, size + 1)(rng);
            nLength = std::uniform_int_distribution<int>(0, size - nStart + 1)(rng) - 1;
        } else if (iteration % 3 == 2) {
            nStart = std::uniform_int_distribution<int>(1, size + 3)(rng);
            nLength = std::uniform_int_distribution<int>(-2, size + 3)(rng);
        }
        expectSameAtEveryCut(text, nStart, nLength, cmd);
        if (testing::Test::HasFatalFailure())
            return;
    }
}

// Over a CR LF text the sink's raw span is the run itself.
TEST(RawScan, CrLfSinkGetsTheVectorsRuns)
{
    const QString text = QStringLiteral("/a {b}\r\n@c($d) %1 \"e\"\r\n/~ f");
    std::vector<SinkRun> got;
    zarn::colorizer::scan(
        text, 1, int(text.size()), u"/", [&got](const ColorRun& r, int rawStart, int rawLength) {
            got.push_back({ r, rawStart, rawLength });
        });
    std::vector<SinkRun> expected;
    for (const ColorRun& r : zarn::colorizer::scan(text, 1, int(text.size()), u"/"))
        expected.push_back({ r, r.start, r.length });
    EXPECT_EQ(got, expected);
}

} // namespace
