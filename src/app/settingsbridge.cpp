/*
 * Carries settings both ways between the settings code and the main window. The setters take one
 * value at a time and put it in the window's fields, text control or menu ticks, and snapshot()
 * gathers the values to be kept into one struct. Toggles have no copy here: the menu actions hold
 * their state, and actionFor() serves both directions.
 */
#include "settingsbridge.h"

#include "app/livefeatures.h"
#include "app/menucommands.h"
#include "platform/richsurface.h"
#include "settings/modload.h"

#include <QAction>

namespace zarn {

QAction* frmMain::Settings::actionFor(Toggle t) const
{
    const MenuItems& items = m_main.m_menus->items();
    switch (t) {
    case Toggle::BracerMatcherShowActiveProgress:
        return items.mnuSelTxtBracerCheckFlag;
    case Toggle::CompilerAddNotes:
        return items.mnuCompileAddNotes;
    case Toggle::CompilerAddCrLf:
        return items.mnuCompileLineFeeds;
    case Toggle::AutoCompleteBracers:
        break;
    }
    // AutoCompleteBracers leaves the switch to arrive here, so the function returns an action on
    // every path.
    return items.mnuAutoCompleteBracers;
}

void frmMain::Settings::SetColorArray(int n, ColorValue value)
{
    m_main.SetColorArray(n, value);
}

void frmMain::Settings::setFontFace(const QString& face)
{
    m_main.rtfMain->setSelFontName(face);
    m_main.sFontName = face;
}

void frmMain::Settings::setFontSize(double points)
{
    m_main.rtfMain->setSelFontSize(points);
    // The control keeps the unrounded size, and snapshot() reads it from there, so this rounding
    // does not reach the snapshot.
    m_main.nFontSize = modLoad::roundHalfToEven(points);
}

void frmMain::Settings::setWindowGeometry(WindowValue which, double twips)
{
    // Each call brings one value, so the earlier ones are carried over. Moving keeps the size and
    // resizing keeps the corner, which makes the order free: width 6000, then left 300, still
    // leaves width 6000.
    QRectF g = m_main.m_fileGeometry.value_or(QRectF());
    switch (which) {
    case WindowValue::Top:
        g.moveTop(twips);
        break;
    case WindowValue::Left:
        g.moveLeft(twips);
        break;
    case WindowValue::Height:
        g.setHeight(twips);
        break;
    case WindowValue::Width:
        g.setWidth(twips);
        break;
    }
    m_main.m_fileGeometry = g;
}

void frmMain::Settings::setCommandCharacter(const QString& character)
{
    m_main.sCommandCharacter = character;
    // Without m_live the character is only stored.
    if (m_main.m_live)
        m_main.m_live->schemeChanged();
}

void frmMain::Settings::setToggle(Toggle which, bool on)
{
    actionFor(which)->setChecked(on);
    m_main.updateTogglePanels();
}

void frmMain::Settings::fncRecentFiles(const QString& path)
{
    m_main.fncRecentFiles(path);
}

SettingsSnapshot frmMain::Settings::snapshot(const QRectF& frameTwips) const
{
    SettingsSnapshot s;
    s.fontFace = m_main.rtfMain->selFontName();
    s.fontSize = m_main.rtfMain->selFontSize();
    s[WindowValue::Top] = frameTwips.top();
    s[WindowValue::Left] = frameTwips.left();
    s[WindowValue::Height] = frameTwips.height();
    s[WindowValue::Width] = frameTwips.width();
    s.commandCharacter = m_main.sCommandCharacter;
    for (Toggle t : { Toggle::BracerMatcherShowActiveProgress, Toggle::CompilerAddNotes,
             Toggle::CompilerAddCrLf, Toggle::AutoCompleteBracers })
        s[t] = actionFor(t)->isChecked();
    for (int i = 0; i < kRecentFileCount; ++i)
        s.recentFiles[size_t(i)] = m_main.m_recent.at(i);
    return s;
}

} // namespace zarn
