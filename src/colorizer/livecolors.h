#pragma once

#include "colorizer/liverescan.h"

#include <QObject>
#include <QTimer>
#include <functional>

namespace zarn {

class ScriptDocument;
struct DocumentChange;

// Colour as you type: every edit's reach is scanned again so the colours
// stay what Colorize All paints. A plain-text document (whose colours are
// never saved) is coloured whole when it is opened, when this is turned on
// and when the scheme or command character changes: what is on screen at
// once, the rest in idle slices. None of it marks the document changed.
class LiveColors : public QObject {
    Q_OBJECT
public:
    struct Host {
        std::function<colorizer::LiveScheme()> scheme;
        // Whether the document's colours are never saved.
        std::function<bool()> isPlain;
        // The raw positions on screen.
        std::function<colorizer::RawRange()> visible;
    };

    LiveColors(ScriptDocument& doc, Host host, QObject* parent = nullptr);

    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool on);
    // The scheme or the command character may have changed.
    void schemeChanged();
    // Rescans the line of `position`: a key rule may have coloured it
    // without an edit.
    void rescanAt(int position);
    // Runs every pending slice now (tests, and before a save).
    void finish();
    bool isColoringWhole() const { return m_sliceAt >= 0; }

private:
    void onChanged(const DocumentChange& change);
    void startWhole();
    void slice();
    colorizer::RawRange rescan(int from, int to);

    ScriptDocument& m_doc;
    Host m_host;
    colorizer::LiveScheme m_scheme;
    bool m_enabled = false;
    int m_sliceAt = -1; // the next slice's start while a whole colouring runs
    QTimer m_slices;
    QTimer m_start;
};

} // namespace zarn
