#include "settingsbridge.h"

#include "platform/rtfmain.h"
#include "settings/modload.h"

namespace zarn {

QString frmMain::Settings::actionFor(Toggle t)
{
    switch (t) {
    case Toggle::BracerMatcherShowActiveProgress:
        return QStringLiteral("mnuSelTxtBracerCheckFlag");
    case Toggle::CompilerAddNotes:
        return QStringLiteral("mnuCompileAddNotes");
    case Toggle::CompilerAddCrLf:
        return QStringLiteral("mnuCompileLineFeeds");
    case Toggle::AutoCompleteBracers:
        break;
    }
    return QStringLiteral("mnuAutoCompleteBracers");
}

void frmMain::Settings::SetColorArray(int n, ColorValue value)
{
    m_main.SetColorArray(n, value);
}

void frmMain::Settings::setFontFace(const QString& face)
{
    m_main.m_rtf->setSelFontName(face);
    m_main.sFontName = face;
}

void frmMain::Settings::setFontSize(double points)
{
    m_main.m_rtf->setSelFontSize(points);
    m_main.nFontSize = modLoad::roundHalfToEven(points);
}

void frmMain::Settings::setWindowGeometry(WindowValue which, double twips)
{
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
}

void frmMain::Settings::setToggle(Toggle which, bool on)
{
    m_main.setChecked(actionFor(which), on);
}

void frmMain::Settings::fncRecentFiles(const QString& path)
{
    m_main.fncRecentFiles(path);
}

SettingsSnapshot frmMain::Settings::snapshot(const QRectF& frameTwips) const
{
    SettingsSnapshot s;
    s.fontFace = m_main.m_rtf->selFontName();
    s.fontSize = m_main.m_rtf->selFontSize();
    s[WindowValue::Top] = frameTwips.top();
    s[WindowValue::Left] = frameTwips.left();
    s[WindowValue::Height] = frameTwips.height();
    s[WindowValue::Width] = frameTwips.width();
    s.commandCharacter = m_main.sCommandCharacter;
    for (Toggle t : { Toggle::BracerMatcherShowActiveProgress, Toggle::CompilerAddNotes,
             Toggle::CompilerAddCrLf, Toggle::AutoCompleteBracers })
        s[t] = m_main.isChecked(actionFor(t));
    for (int i = 0; i < kRecentFileCount; ++i)
        s.recentFiles[size_t(i)] = m_main.m_recent.at(i);
    return s;
}

} // namespace zarn
