#pragma once

#include <QString>
#include <iterator>
#include <map>
#include <random>

namespace zarnbench {

// Lines of the kind a client script holds: triggers, aliases, variables,
// procedures, notes and raw blocks; names and numbers vary per line. CR LF
// line ends, as the editor's Text gives them.
inline QString generateScript(qsizetype size, unsigned seed = 7)
{
    static const char* const kLines[] = {
        "/action {`1 says, '%0'} {/var {`2} {`3};/echo {$`2 is @Len($`1)}} {}",
        "/~ remember to update `1 after the `2 patch",
        "/alias {`1} {/if {$`2 > `3} {/echo {\"big\"}} {/var {`2} {$`2+1}}}",
        "  /math {`1} {$`2 * 2 + `3}",
        "/echo {@AnsiBold()@AnsiRed()`1@AnsiReset() has $`2 left}",
        "/&",
        "raw text for `1, kept as it is; `3 lines",
        "/*",
        "/gag {`1 tells you*}",
        "/if {($`1 = `3) & ($`2 != 0) | @IsEmpty($`2)} {/var {`1} {%1}} {/msg {`2 \\/escaped}}",
        "",
    };
    static const char* const kNames[] = { "Joe", "target", "hp", "mana", "count", "weapon", "room", "exits" };
    std::mt19937 rng(seed);
    std::uniform_int_distribution<std::size_t> line(0, std::size(kLines) - 1);
    std::uniform_int_distribution<std::size_t> name(0, std::size(kNames) - 1);
    std::uniform_int_distribution<int> number(0, 999);
    QString s;
    s.reserve(size + 256);
    while (s.size() < size) {
        s += QString::fromLatin1(kLines[line(rng)])
                 .replace(QLatin1String("`1"), QLatin1String(kNames[name(rng)]))
                 .replace(QLatin1String("`2"), QLatin1String(kNames[name(rng)]))
                 .replace(QLatin1String("`3"), QString::number(number(rng)));
        s += QLatin1String("\r\n");
    }
    return s;
}

// One generated script per size, made on first use and kept for the run.
inline const QString& script(qsizetype size)
{
    static std::map<qsizetype, QString> cache;
    auto it = cache.find(size);
    if (it == cache.end())
        it = cache.emplace(size, generateScript(size)).first;
    return it->second;
}

} // namespace zarnbench
