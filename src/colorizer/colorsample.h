#pragma once

#include "document/colorvalue.h"

#include <QLabel>

namespace zarn {

// One sample of the colour dialog: a label with a text and a background
// colour that asks for a new colour on a double-click, on Space while it has
// focus, and through its accessible press action.
class ColorSample : public QLabel {
    Q_OBJECT
public:
    explicit ColorSample(QWidget* parent = nullptr);

    ColorValue foreColor() const { return m_fore; }
    ColorValue backColor() const { return m_back; }
    void setForeColor(ColorValue c);
    void setBackColor(ColorValue c);
    // Sets the text and the accessible name together.
    void setCaption(const QString& caption);

    // What a double-click does; the accessible press action queues it.
    void press();

signals:
    void pressed();

protected:
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    void applyPalette();

    ColorValue m_fore = 0;
    ColorValue m_back = 0;
};

} // namespace zarn
