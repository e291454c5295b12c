// zarn_menukeys MENU ITEM: prints the keys that run a menu item, for scripts
// that drive the editor with xdotool (scripts/screenshot).

#include "menukeys.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fputs(
            "usage: zarn_menukeys MENU ITEM   (object names: zarn_menukeys mnuEdit mnuColorize)\n", stderr);
        return 2;
    }
    const QStringList keys = zarntest::menuKeys(argv[1], argv[2]);
    if (keys.isEmpty()) {
        std::fprintf(stderr, "zarn_menukeys: no item %s in %s\n", argv[2], argv[1]);
        return 1;
    }
    std::printf("%s\n", qPrintable(keys.join(QLatin1Char(' '))));
    return 0;
}
