#include "colorizer/colorsample.h"

#include "colorizer/colorsampleaccessible.h"
#include "document/charformat.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionFocusRect>

namespace zarn {

ColorSample::ColorSample(QWidget* parent)
    : QLabel(parent)
{
    ColorSampleAccessible::install();
    // Captions such as "<>!=" and "/&" are shown as they stand.
    setTextFormat(Qt::PlainText);
    setFocusPolicy(Qt::StrongFocus);
    setAutoFillBackground(true);
    applyPalette();
}

void ColorSample::setForeColor(ColorValue c)
{
    m_fore = c;
    applyPalette();
}

void ColorSample::setBackColor(ColorValue c)
{
    m_back = c;
    applyPalette();
}

void ColorSample::setCaption(const QString& caption)
{
    setText(caption);
    setAccessibleName(caption);
}

void ColorSample::press()
{
    emit pressed();
}

void ColorSample::mouseDoubleClickEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton) {
        QLabel::mouseDoubleClickEvent(e);
        return;
    }
    e->accept();
    press();
}

void ColorSample::keyPressEvent(QKeyEvent* e)
{
    const bool plainSpace
        = e->key() == Qt::Key_Space && (e->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (!plainSpace) {
        // Enter and Escape travel on to the dialog and its buttons.
        QLabel::keyPressEvent(e);
        return;
    }
    e->accept();
    if (!e->isAutoRepeat())
        press();
}

void ColorSample::paintEvent(QPaintEvent* e)
{
    QLabel::paintEvent(e);
    if (!hasFocus())
        return;
    // A label draws no focus of its own; without this the keyboard user
    // cannot see which sample Space would change.
    QPainter painter(this);
    QStyleOptionFocusRect option;
    option.initFrom(this);
    option.rect = rect().adjusted(1, 1, -1, -1);
    option.backgroundColor = toQColor(m_back);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
}

void ColorSample::applyPalette()
{
    QPalette p = palette();
    for (const QPalette::ColorGroup group : { QPalette::Active, QPalette::Inactive, QPalette::Disabled }) {
        p.setColor(group, QPalette::WindowText, toQColor(m_fore));
        p.setColor(group, QPalette::Window, toQColor(m_back));
    }
    setPalette(p);
}

} // namespace zarn
