#include "colorizer/colorsampleaccessible.h"

#include "colorizer/colorsample.h"

#include <QMetaObject>

namespace zarn {

namespace {

QAccessibleInterface* sampleFactory(const QString& /*className*/, QObject* object)
{
    // The accessibility cache owns what a factory returns.
    if (auto* sample = qobject_cast<ColorSample*>(object))
        return new ColorSampleAccessible(sample);
    return nullptr;
}

} // namespace

ColorSampleAccessible::ColorSampleAccessible(ColorSample* sample)
    : QAccessibleWidget(sample, QAccessible::Button)
{
}

QStringList ColorSampleAccessible::actionNames() const
{
    return QStringList { pressAction() } + QAccessibleWidget::actionNames();
}

void ColorSampleAccessible::doAction(const QString& actionName)
{
    if (actionName != pressAction()) {
        QAccessibleWidget::doAction(actionName);
        return;
    }
    // Queued as a button's press is: the chooser is modal and must not run
    // inside the assistive tool's call.
    QMetaObject::invokeMethod(static_cast<ColorSample*>(widget()), &ColorSample::press, Qt::QueuedConnection);
}

QStringList ColorSampleAccessible::keyBindingsForAction(const QString& actionName) const
{
    if (actionName == pressAction())
        return { QStringLiteral("Space") };
    return QAccessibleWidget::keyBindingsForAction(actionName);
}

void ColorSampleAccessible::install()
{
    static const bool installed = [] {
        QAccessible::installFactory(&sampleFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace zarn
