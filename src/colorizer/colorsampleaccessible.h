#pragma once

#include <QAccessibleWidget>

namespace zarn {

class ColorSample;

// Gives a colour sample a press action, so assistive tools can open the
// colour chooser as a double-click does.
class ColorSampleAccessible : public QAccessibleWidget {
public:
    explicit ColorSampleAccessible(ColorSample* sample);

    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;
    QStringList keyBindingsForAction(const QString& actionName) const override;

    // Registers the factory once; every ColorSample calls it.
    static void install();
};

} // namespace zarn
