/*
 * Fills a ToolSettings by handing modLoad a target that stores each value it is given. Defaults go
 * in first and the file's values second, so a setting the file leaves out keeps its default. The
 * target holds only a reference, so the ToolSettings has to outlive it.
 */
#include "toolsettings.h"

namespace zarn::cli {

namespace {

// Keeps what the tool needs; window geometry and recent files are ignored.
class ToolSettingsTarget final : public SettingsTarget {
public:
    explicit ToolSettingsTarget(ToolSettings& s)
        : m_s(s)
    {
    }

    void SetColorArray(int n, ColorValue value) override
    {
        // Other slot numbers are dropped. Without the test, -1 would turn into a huge index in the
        // cast.
        if (n >= 0 && n < kColorSlotCount)
            m_s.colors[std::size_t(n)] = value;
    }
    void setFontFace(const QString& face) override { m_s.fontFace = face; }
    void setFontSize(double points) override { m_s.fontSize = points; }
    void setWindowGeometry(WindowValue, double) override { }
    void setCommandCharacter(const QString& character) override { m_s.commandCharacter = character; }
    void setToggle(Toggle which, bool on) override { m_s.toggles[std::size_t(which)] = on; }
    void fncRecentFiles(const QString&) override { }

private:
    ToolSettings& m_s;
};

} // namespace

ToolSettings loadToolSettings(const QByteArray* fileBytes)
{
    ToolSettings s;
    ToolSettingsTarget target(s);
    modLoad::applyDefaults(target);
    if (fileBytes)
        modLoad::LoadSettings(*fileBytes, target);
    return s;
}

} // namespace zarn::cli
