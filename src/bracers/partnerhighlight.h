#pragma once

#include "bracers/partnerscan.h"
#include "document/colorvalue.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

namespace zarn {

class RichSurface;

namespace bracers {

// Tints the bracer at the caret of a view and its partner, or a bracer
// without one, through the view's extra selections: the document and its
// formats never change. Caret moves and edits are gathered and scanned once
// per turn of the event loop. Off until enabled.
class PartnerHighlight : public QObject {
    Q_OBJECT
public:
    // Not a child of the view: the view outlives this object, or is deleted
    // whole before it.
    explicit PartnerHighlight(RichSurface& view, QObject* parent = nullptr);
    ~PartnerHighlight() override;

    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool on);
    // The scheme's background, which the tints are drawn from.
    void setBackground(ColorValue background);

    // The tints for a background: darker on a light one, lighter on a dark one.
    static ColorValue pairTint(ColorValue background);
    static ColorValue warningTint(ColorValue background);

    // What is shown now (Kind::None when nothing or off).
    const PartnerScan& shown() const { return m_shown; }
    // Runs a pending scan now rather than on the next turn.
    void flush();

signals:
    // After each scan, whether or not what is shown changed.
    void scanned();

private:
    void schedule();
    void rescan();
    void show(const PartnerScan& scan);

    RichSurface& m_view;
    QPointer<RichSurface> m_viewAlive;
    QTimer m_pending;
    bool m_enabled = false;
    bool m_edited = false;
    ColorValue m_background = colorValue(255, 255, 255);
    PartnerScan m_shown;
};

} // namespace bracers
} // namespace zarn
