#pragma once

#include "platform/windowhost.h"

#include <QString>

namespace zarn {

// What the tab-width and command-character dialogs need of the main window.
class TabsHost : public WindowHost {
public:
    virtual int tabWidth() const = 0;
    // 0 to 255 only.
    virtual void fncSetTabs(int n) = 0;
    virtual QString commandCharacter() const = 0;
    virtual void setCommandCharacter(const QString& c) = 0;
};

} // namespace zarn
