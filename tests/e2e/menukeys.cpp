/*
 * Looks up the menu's Alt mnemonic, then walks the menu table in order, adding one Down for each
 * selectable entry ahead of the item.
 */
#include "menukeys.h"

#include "app/menutable.h"

#include <cstring>

namespace zarntest {

namespace {

QString mnemonicKey(const char* menu)
{
    for (const zarn::TopMenu& m : zarn::topMenus()) {
        const char* amp = std::strchr(m.caption, '&');
        if (std::strcmp(m.name, menu) == 0 && amp != nullptr && amp[1] != '\0')
            return QStringLiteral("alt+") + QChar::fromLatin1(amp[1]).toLower();
    }
    return {};
}

} // namespace

QStringList menuKeys(const char* menu, const char* item)
{
    const QString open = mnemonicKey(menu);
    if (open.isEmpty())
        return {};
    QStringList keys { open };
    for (const zarn::MenuEntry& e : zarn::menuTable()) {
        if (std::strcmp(e.menu, menu) != 0)
            continue;
        // Tested before the Down below, so the item's own row takes no step: the first item gives
        // just the mnemonic and Return.
        if (e.name != nullptr && std::strcmp(e.name, item) == 0)
            return keys << QStringLiteral("Return");
        if (!e.isSeparator() && e.enabled && *e.caption != '\0')
            keys << QStringLiteral("Down");
    }
    return {};
}

} // namespace zarntest
