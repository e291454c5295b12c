/*
 * Sorts a command's arguments into operands, kept in order, and options looked up in the table the
 * caller passes. CommandLine::parse goes through the list once and returns at the first bad option
 * with the reason in *error.
 */
#include "commandline.h"

namespace zarn::cli {

namespace {

const OptionDef* find(std::span<const OptionDef> known, QStringView name)
{
    for (const OptionDef& s : known) {
        if (s.name == name)
            return &s;
    }
    return nullptr;
}

bool isOption(const QString& arg)
{
    return arg.size() > 1 && arg.startsWith(u'-');
}

} // namespace

std::optional<CommandLine> CommandLine::parse(
    const QStringList& args, std::span<const OptionDef> known, QString* error)
{
    CommandLine c;
    bool optionsEnded = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        if (optionsEnded || !isOption(arg)) {
            c.m_operands << arg;
            continue;
        }
        if (arg == u"--") {
            optionsEnded = true;
            continue;
        }
        // "--settings=FILE" as well as "--settings FILE".
        const qsizetype eq = arg.startsWith(u"--") ? arg.indexOf(u'=') : -1;
        // Only an argument starting with "--" is cut, at its first '=': "--settings=a=b" gives the
        // value "a=b", while "-o=x" is looked up whole.
        const QStringView name = eq < 0 ? QStringView(arg) : QStringView(arg).first(eq);
        const OptionDef* def = find(known, name);
        if (!def) {
            *error = QStringLiteral("unknown option '%1'").arg(name);
            return std::nullopt;
        }
        QString value;
        if (def->takesValue && eq >= 0) {
            value = arg.sliced(eq + 1);
        } else if (def->takesValue) {
            if (i + 1 == args.size()) {
                *error = QStringLiteral("option '%1' needs a value").arg(name);
                return std::nullopt;
            }
            // The next argument is the value whatever it looks like: "-o --rtf" stores "--rtf" as
            // the file name, and ++i keeps it from being read again as an option.
            value = args[++i];
        } else if (eq >= 0) {
            *error = QStringLiteral("option '%1' takes no value").arg(name);
            return std::nullopt;
        }
        // A flag is stored with an empty value so that has() finds it.
        c.m_values.insert(name.toString(), value);
    }
    return c;
}

} // namespace zarn::cli
