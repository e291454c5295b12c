#include "colorizer/liverescan.h"

#include <algorithm>
#include <vector>

namespace zarn::colorizer {

namespace {

using scanner::kBreak;

// The first window past a known line start: a few lines of an ordinary
// script, so a key costs a short scan.
constexpr int kFirstWindow = 2048;

// The start of the line holding `position` (a position at a line start is
// its own).
int lineStartAt(RawPieces raw, int position)
{
    const int front = int(raw.first.size());
    if (position > front) {
        const qsizetype i = raw.second.first(position - front).lastIndexOf(QChar(kBreak));
        if (i >= 0)
            return front + int(i) + 1;
        position = front;
    }
    const qsizetype i = raw.first.first(position).lastIndexOf(QChar(kBreak));
    return i >= 0 ? int(i) + 1 : 0;
}

// The first break at or after `position`; -1 when there is none.
int nextBreak(RawPieces raw, int position)
{
    const int front = int(raw.first.size());
    if (position < front) {
        const qsizetype i = raw.first.indexOf(QChar(kBreak), position);
        if (i >= 0)
            return int(i);
        position = front;
    }
    if (position - front >= raw.second.size())
        return -1;
    const qsizetype i = raw.second.indexOf(QChar(kBreak), position - front);
    return i >= 0 ? front + int(i) : -1;
}

// The start of the first line that begins after `position`, or the end.
int nextLineStart(RawPieces raw, int position)
{
    const int b = nextBreak(raw, position);
    return b >= 0 ? b + 1 : int(raw.first.size() + raw.second.size());
}

// [from, to) of the raw text as pieces of their own.
RawPieces window(RawPieces raw, int from, int to)
{
    const int front = int(raw.first.size());
    QStringView a, b;
    if (from < front)
        a = raw.first.sliced(from, std::min(to, front) - from);
    if (to > front) {
        const int s = std::max(from, front) - front;
        b = raw.second.sliced(s, to - front - s);
    }
    return { a, b };
}

class Rescanner {
public:
    Rescanner(const LiveText& text, const LiveScheme& scheme, const LiveSink& sink)
        : m_text(text)
        , m_scheme(scheme)
        , m_sink(sink)
        , m_regular(scheme.colors[size_t(Slot::Regular)])
    {
        // A break's colour tells its state only when a crossing run's colour
        // differs from the plain one.
        m_trusted = true;
        for (Slot s : { Slot::Command, Slot::Proc, Slot::Var })
            m_trusted = m_trusted && scheme.colors[size_t(s)] != m_regular;
    }

    // Whether the colours already there say no run crosses the break.
    bool plainBefore(int lineStart) const
    {
        if (lineStart == 0)
            return true;
        if (!m_trusted)
            return false;
        const std::optional<ColorValue> c = m_text.colorAt(lineStart - 1);
        return !c || *c == m_regular;
    }

    // Slots of [from, to), scanned from the known line start `from`.
    void scanWindow(int from, int to)
    {
        m_from = from;
        m_slots.assign(size_t(to - from), Slot::Regular);
        const int n = to - from;
        // Every position of the window, each break counted twice, fits.
        scan(window(m_text.raw, from, to), 1, 2 * n + 1, m_scheme.commandCharacter,
            [this, n](const ColorRun& r, int rawStart, int rawLength) {
                const int end = std::min(rawStart + rawLength, n);
                if (rawStart < end)
                    std::fill(m_slots.begin() + rawStart, m_slots.begin() + end, r.slot);
            });
    }

    // A line start inside the window (or at its end) the new scan knows.
    bool knownInWindow(int lineStart) const
    {
        return m_slots[size_t(lineStart - 1 - m_from)] == Slot::Regular;
    }

    // Hands [m_from, to) of the window to the sink as runs of one colour.
    void deliver(int to)
    {
        int start = m_from;
        for (int p = m_from + 1; p <= to; ++p) {
            if (p == to || m_slots[size_t(p - m_from)] != m_slots[size_t(start - m_from)]) {
                m_sink(start, p - start, m_scheme.colors[size_t(m_slots[size_t(start - m_from)])]);
                start = p;
            }
        }
    }

    const LiveText& m_text;
    const LiveScheme& m_scheme;
    const LiveSink& m_sink;
    ColorValue m_regular;
    bool m_trusted = true;
    int m_from = 0;
    std::vector<Slot> m_slots;
};

} // namespace

RawRange rescan(
    const LiveText& text, int editFrom, int editTo, const LiveScheme& scheme, const LiveSink& sink)
{
    const int size = text.size();
    editFrom = std::clamp(editFrom, 0, size);
    editTo = std::clamp(editTo, editFrom, size);
    Rescanner r(text, scheme, sink);
    int start = lineStartAt(text.raw, editFrom);
    while (!r.plainBefore(start))
        start = lineStartAt(text.raw, start - 1);
    if (size == 0)
        return { 0, 0 };

    int from = start;
    int chunk = kFirstWindow;
    for (;;) {
        const int to = std::max(from, editTo) + chunk >= size
            ? size
            : nextLineStart(text.raw, std::max(from, editTo) + chunk);
        r.scanWindow(from, to);
        int known = from;
        // Breaks at from - 1 and before are settled; each one after may end
        // the rescan or mark where the next window starts.
        for (int b = nextBreak(text.raw, from); b >= 0 && b < to; b = nextBreak(text.raw, b + 1)) {
            const int line = b + 1;
            if (!r.knownInWindow(line))
                continue;
            if (b >= editTo && r.plainBefore(line)) {
                r.deliver(line);
                return { start, line };
            }
            known = line;
        }
        if (to == size) {
            r.deliver(size);
            return { start, size };
        }
        if (known > from) {
            r.deliver(known);
            from = known;
            chunk = kFirstWindow;
        } else {
            chunk *= 4;
        }
    }
}

int colorSlice(const LiveText& text, int from, int atLeast, const LiveScheme& scheme, const LiveSink& sink)
{
    const int size = text.size();
    from = std::clamp(from, 0, size);
    Rescanner r(text, scheme, sink);
    int chunk = std::max(atLeast, 1);
    for (;;) {
        const int to = from + chunk >= size ? size : nextLineStart(text.raw, from + chunk);
        r.scanWindow(from, to);
        if (to == size) {
            r.deliver(size);
            return size;
        }
        for (int line = to; line > from; line = lineStartAt(text.raw, line - 1)) {
            if (r.knownInWindow(line)) {
                r.deliver(line);
                return line;
            }
        }
        chunk *= 4;
    }
}

} // namespace zarn::colorizer
