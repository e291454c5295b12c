#include "colorizer/livecolors.h"

#include "document/scriptdocument.h"

#include <QElapsedTimer>

namespace zarn {

namespace {

// An idle slice stops after this long, so keys wait no longer.
constexpr qint64 kSliceNanoseconds = 4'000'000;
// Raw characters each step of a slice colours at least.
constexpr int kSliceStep = 32 * 1024;

} // namespace

LiveColors::LiveColors(ScriptDocument& doc, Host host, QObject* parent)
    : QObject(parent)
    , m_doc(doc)
    , m_host(std::move(host))
{
    m_slices.setInterval(0);
    connect(&m_slices, &QTimer::timeout, this, &LiveColors::slice);
    // A new content is coloured once the window has taken it (its name, the
    // screen it shows).
    m_start.setSingleShot(true);
    m_start.setInterval(0);
    connect(&m_start, &QTimer::timeout, this, &LiveColors::startWhole);
    connect(&m_doc, &ScriptDocument::changed, this, &LiveColors::onChanged);
}

void LiveColors::setEnabled(bool on)
{
    if (m_enabled == on)
        return;
    m_enabled = on;
    if (on) {
        startWhole();
    } else {
        m_sliceAt = -1;
        m_slices.stop();
        m_start.stop();
    }
}

void LiveColors::schemeChanged()
{
    if (m_enabled)
        m_start.start();
}

void LiveColors::startWhole()
{
    m_scheme = m_host.scheme();
    m_slices.stop();
    m_sliceAt = -1;
    if (!m_enabled || !m_host.isPlain())
        return;
    // What is on screen first, read from where the colours there say the
    // scan's state is known; the slices then colour from the top exactly.
    const colorizer::RawRange shown = m_host.visible();
    if (shown.to > shown.from)
        rescan(shown.from, shown.to);
    m_sliceAt = 0;
    m_slices.start();
}

void LiveColors::slice()
{
    if (m_sliceAt < 0) {
        m_slices.stop();
        return;
    }
    QElapsedTimer clock;
    clock.start();
    const auto pieces = m_doc.rawPieces();
    const colorizer::LiveText text { pieces, [this](int p) { return m_doc.colors().colorAt(p); } };
    {
        ScriptDocument::ColorPass pass(m_doc);
        const colorizer::LiveSink sink = [&pass](int p, int n, ColorValue c) { pass.addRaw(p, n, c); };
        do
            m_sliceAt = colorizer::colorSlice(text, m_sliceAt, kSliceStep, m_scheme, sink);
        while (m_sliceAt < text.size() && clock.nsecsElapsed() < kSliceNanoseconds);
    }
    if (m_sliceAt >= text.size()) {
        m_sliceAt = -1;
        m_slices.stop();
    }
}

void LiveColors::finish()
{
    if (m_start.isActive()) {
        m_start.stop();
        startWhole();
    }
    while (m_sliceAt >= 0)
        slice();
}

colorizer::RawRange LiveColors::rescan(int from, int to)
{
    const colorizer::LiveText text { m_doc.rawPieces(), [this](int p) { return m_doc.colors().colorAt(p); } };
    // Most keys change no colour but the typed one: a run already right is
    // not written, so a pass with nothing to write repaints nothing.
    std::optional<ScriptDocument::ColorPass> pass;
    return colorizer::rescan(text, from, to, m_scheme, [&](int p, int n, ColorValue c) {
        const UniformColor now = m_doc.colors().uniformColor(p, n);
        if (!now.mixed && now.color == c)
            return;
        if (!pass)
            pass.emplace(m_doc);
        pass->addRaw(p, n, c);
    });
}

void LiveColors::rescanAt(int position)
{
    if (m_enabled)
        rescan(position, position);
}

void LiveColors::onChanged(const DocumentChange& change)
{
    if (!m_enabled)
        return;
    if (change.wholeContent) {
        m_sliceAt = -1;
        m_slices.stop();
        m_start.start();
        return;
    }
    const RawSpan& e = change.raw;
    const colorizer::RawRange r = rescan(e.position, e.position + e.added);
    if (m_sliceAt < 0 || e.position >= m_sliceAt)
        return;
    // The slices go on from a line start whose state is known: past the
    // edit where the rescan stopped, else where it began.
    if (e.position + e.removed <= m_sliceAt)
        m_sliceAt = std::max(m_sliceAt + e.added - e.removed, r.to);
    else
        m_sliceAt = r.from;
}

} // namespace zarn
