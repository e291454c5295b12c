#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>
#include <span>

namespace zarn::cli {

// One option a command accepts: "-o", "--settings", ...
struct OptionDef {
    QStringView name;
    bool takesValue = false;
};

// A command's arguments split into options and operands. Options may stand
// anywhere; "--" ends them; "-" alone is an operand (standard input or output).
class CommandLine {
public:
    // nullopt with a reason in *error for an unknown option or a missing value.
    static std::optional<CommandLine> parse(
        const QStringList& args, std::span<const OptionDef> known, QString* error);

    const QStringList& operands() const { return m_operands; }
    bool has(QStringView option) const { return m_values.contains(option.toString()); }
    // The last value given; empty when the option is absent.
    QString value(QStringView option) const { return m_values.value(option.toString()); }

private:
    QStringList m_operands;
    QHash<QString, QString> m_values;
};

} // namespace zarn::cli
