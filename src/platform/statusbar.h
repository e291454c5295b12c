#pragma once

#include <QStatusBar>
#include <vector>

class QLabel;

namespace zarn {

// The status bar with panels numbered from 1: text, enabled (dimmed when
// false), tool tip, and a click signal with the panel's index.
class StatusBar : public QStatusBar {
    Q_OBJECT
public:
    explicit StatusBar(int panels, QWidget* parent = nullptr);

    int panelCount() const { return int(m_panels.size()); }
    QString panelText(int index) const;
    void setPanelText(int index, const QString& text);
    bool panelEnabled(int index) const;
    void setPanelEnabled(int index, bool on);
    void setPanelToolTip(int index, const QString& tip);
    QLabel* panel(int index) const;
    // The panel keeps `width` and the height the bar gives its panels, so a
    // new text repaints that panel alone and never lays out the bar again.
    void setPanelFixedWidth(int index, int width);
    // Repaints one panel now, for progress shown during a long command.
    void repaintPanel(int index);

signals:
    void PanelClick(int index);
    void PanelTextChanged(int index, const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fixPanelHeights();

    std::vector<QLabel*> m_panels; // owned by Qt parenting
    std::vector<bool> m_fixed; // per panel: of a fixed size
};

} // namespace zarn
