#include "statusbar.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>

namespace zarn {

StatusBar::StatusBar(int panels, QWidget* parent)
    : QStatusBar(parent)
{
    setSizeGripEnabled(true);
    for (int i = 1; i <= panels; ++i) {
        auto* label = new QLabel(this);
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        label->setMinimumWidth(48);
        label->setAlignment(Qt::AlignCenter);
        label->installEventFilter(this);
        // Panel 1 takes the spare width, as a progress or message area.
        addPermanentWidget(label, i == 1 ? 1 : 0);
        m_panels.push_back(label);
    }
    m_fixed.assign(m_panels.size(), false);
}

QLabel* StatusBar::panel(int index) const
{
    if (index < 1 || index > panelCount())
        return nullptr;
    return m_panels[size_t(index - 1)];
}

void StatusBar::setPanelFixedWidth(int index, int width)
{
    QLabel* p = panel(index);
    if (!p)
        return;
    p->setFixedWidth(width);
    m_fixed[size_t(index - 1)] = true;
    fixPanelHeights();
}

// A label asks its bar for a new layout at every new text unless its least
// and greatest sizes agree both ways, and the bar then repaints every panel.
// The height is the one the bar's layout gives a panel free to take it.
void StatusBar::fixPanelHeights()
{
    // Before the bar is shown its layout has not sized the panels.
    if (!isVisible())
        return;
    int height = 0;
    for (size_t i = 0; i < m_panels.size() && height == 0; ++i)
        if (!m_fixed[i])
            height = m_panels[i]->height();
    if (height <= 0)
        return;
    for (size_t i = 0; i < m_panels.size(); ++i) {
        QLabel* p = m_panels[i];
        if (m_fixed[i] && (p->minimumHeight() != height || p->maximumHeight() != height))
            p->setFixedHeight(height);
    }
}

QString StatusBar::panelText(int index) const
{
    const QLabel* p = panel(index);
    return p ? p->text() : QString();
}

void StatusBar::setPanelText(int index, const QString& text)
{
    QLabel* p = panel(index);
    // Setting the same text again neither touches the label nor emits PanelTextChanged.
    if (!p || p->text() == text)
        return;
    p->setText(text);
    emit PanelTextChanged(index, text);
}

bool StatusBar::panelEnabled(int index) const
{
    const QLabel* p = panel(index);
    return p && p->isEnabled();
}

void StatusBar::setPanelEnabled(int index, bool on)
{
    if (QLabel* p = panel(index))
        p->setEnabled(on);
}

void StatusBar::setPanelToolTip(int index, const QString& tip)
{
    if (QLabel* p = panel(index))
        p->setToolTip(tip);
}

void StatusBar::repaintPanel(int index)
{
    if (QLabel* p = panel(index))
        p->repaint();
}

bool StatusBar::eventFilter(QObject* watched, QEvent* event)
{
    // The layout has sized a panel: the fixed ones follow its height.
    if (event->type() == QEvent::Resize)
        fixPanelHeights();
    if (event->type() == QEvent::MouseButtonPress) {
        for (int i = 1; i <= panelCount(); ++i) {
            if (m_panels[size_t(i - 1)] == watched) {
                emit PanelClick(i);
                break;
            }
        }
    }
    return QStatusBar::eventFilter(watched, event);
}

} // namespace zarn
