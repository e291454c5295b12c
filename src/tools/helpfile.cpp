#include "tools/helpfile.h"

namespace zarn::helpfile {

namespace {
const QString kHeader = QStringLiteral("/#");
const QString kEnd = QStringLiteral("#/");
const QString kCrLf = QStringLiteral("\r\n");
} // namespace

QStringList lines(const QString& text)
{
    QStringList out;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c != u'\r' && c != u'\n')
            continue;
        out.append(text.mid(start, i - start));
        if (c == u'\r' && i + 1 < n && text.at(i + 1) == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < n)
        out.append(text.mid(start));
    return out;
}

QStringList entryNames(const QStringList& lines)
{
    QStringList names;
    bool expecting = false;
    for (const QString& line : lines) {
        if (!expecting && line.startsWith(kHeader)) {
            expecting = true;
        } else if (expecting) {
            names.append(line);
            expecting = false;
        }
    }
    return names;
}

QString helpText(const QStringList& lines, const QString& name)
{
    // Unlike entryNames, a header or end line right after a header is taken
    // as such. After another entry's header `expecting` stays set, so that
    // entry is skipped up to its end; a help line equal to `name` in it would
    // count as a name.
    QString out;
    bool expecting = false;
    bool showing = true;
    for (const QString& line : lines) {
        if (line.startsWith(kEnd)) {
            showing = false;
            expecting = false;
        } else if (line.startsWith(kHeader)) {
            expecting = true;
        } else if (expecting && line == name) {
            showing = true;
            expecting = false;
            out += name + kCrLf;
        } else if (!expecting && showing) {
            out += line + kCrLf;
        }
    }
    return out;
}

int slotOfItem(const QString& item)
{
    if (item.startsWith(QLatin1String("/~")) || item.startsWith(QLatin1String("/&"))
        || item.startsWith(QLatin1String("/*")))
        return 6;
    if (item.isEmpty())
        return 0;
    switch (item.at(0).unicode()) {
    case u'/':
        return 1;
    case u'@':
        return 2;
    case u'$':
        return 3;
    case u';':
    case u'}':
    case u'{':
        return 4;
    default:
        return 0;
    }
}

} // namespace zarn::helpfile
