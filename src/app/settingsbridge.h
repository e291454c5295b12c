#pragma once

#include "app/frmmain.h"
#include "settings/settingssnapshot.h"
#include "settings/settingstarget.h"

#include <QRectF>

namespace zarn {

// Applies the settings file's values to the main window, and collects what
// the file keeps when the window closes.
class frmMain::Settings : public SettingsTarget {
public:
    explicit Settings(frmMain& main)
        : m_main(main)
    {
    }

    void SetColorArray(int n, ColorValue value) override;
    void setFontFace(const QString& face) override;
    void setFontSize(double points) override;
    void setWindowGeometry(WindowValue which, double twips) override;
    void setCommandCharacter(const QString& character) override;
    void setToggle(Toggle which, bool on) override;
    void fncRecentFiles(const QString& path) override;

    SettingsSnapshot snapshot(const QRectF& frameTwips) const;

private:
    QAction* actionFor(Toggle t) const;
    frmMain& m_main;
};

} // namespace zarn
