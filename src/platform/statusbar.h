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
    // Repaints one panel now, for progress shown during a long command.
    void repaintPanel(int index);

signals:
    void PanelClick(int index);
    void PanelTextChanged(int index, const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::vector<QLabel*> m_panels; // owned by Qt parenting
};

} // namespace zarn
