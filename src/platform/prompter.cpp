/*
 * Holds the one process-wide prompter; setPrompter must install it before the first prompter() or
 * MsgBox call, otherwise the process aborts.
 */
#include "prompter.h"

#include <cstdio>
#include <cstdlib>

namespace zarn {

namespace {
Prompter* g_prompter = nullptr;
}

Prompter& prompter()
{
    if (!g_prompter) {
        std::fputs("zarn: no prompter installed\n", stderr);
        std::abort();
    }
    return *g_prompter;
}

Prompter* setPrompter(Prompter* p)
{
    // Returned so that a caller can put it back later; null on the first install.
    Prompter* old = g_prompter;
    g_prompter = p;
    return old;
}

QString failureMessage(const QString& what, const QString& path, const QString& reason)
{
    return what + QStringLiteral("\r\n") + path + QStringLiteral("\r\n\r\n") + reason;
}

MsgAnswer MsgBox(const QString& prompt, MsgStyle style, const QString& title)
{
    return prompter().message(prompt, style, title.isEmpty() ? kAppTitle : title);
}

} // namespace zarn
