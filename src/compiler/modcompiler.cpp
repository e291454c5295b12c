/*
 * Compiles a script in one pass over its UTF-16 units. CompileScript cuts the text into lines and
 * feeds them to a Run, whose two flags, command open and raw block open, decide with the line's
 * marker what happens to it. Command lines gather in m_pending until a closing line arrives,
 * whereas notes and raw lines go straight to the output. finish must be the last call on a Run,
 * since it moves the result out.
 */
#include "modcompiler.h"

#include "document/codepage.h"

#include <QByteArray>

namespace zarn::compiler {

namespace {

constexpr char16_t kLineSeparator = u'\u2028';
constexpr char16_t kParagraphSeparator = u'\u2029';
constexpr QStringView kCrLf = u"\r\n";
constexpr QStringView kNoteOpen = u"/var {--NOTE--} {";

// What the first two characters of a line make of it.
enum class Marker { Note, Raw, Closing, Command, Text };

constexpr bool endsLine(char16_t c)
{
    return c == u'\r' || c == kLineSeparator || c == kParagraphSeparator;
}

// Tabs count as the spaces they become.
constexpr bool isBlank(char16_t c)
{
    return c == u' ' || c == u'\t';
}

// The line must not be empty, since its first character is read unchecked; Run::line returns early
// on blank lines. A lone "/" counts as a command.
Marker markerOf(QStringView line)
{
    if (line.front() != u'/')
        return Marker::Text;
    if (line.size() < 2)
        return Marker::Command;
    switch (line[1].unicode()) {
    case u'~':
        return Marker::Note;
    case u'&':
        return Marker::Raw;
    case u'*':
        return Marker::Closing;
    default:
        return Marker::Command;
    }
}

QStringView stripLeading(QStringView s)
{
    qsizetype i = 0;
    while (i < s.size() && isBlank(s[i].unicode()))
        ++i;
    return s.sliced(i);
}

QStringView stripTrailing(QStringView s)
{
    qsizetype n = s.size();
    while (n > 0 && isBlank(s[n - 1].unicode()))
        --n;
    return s.first(n);
}

// Appends with every tab turned into one space, in place in the target.
void appendSpaced(QString& out, QStringView s)
{
    const qsizetype from = out.size();
    out.append(s);
    if (!s.contains(u'\t'))
        return;
    // The pointer is taken after the append, which may have moved the buffer. Starting at `from`
    // leaves earlier text untouched.
    QChar* p = out.data() + from;
    for (QChar* end = out.data() + out.size(); p != end; ++p) {
        if (*p == u'\t')
            *p = u' ';
    }
}

// One run's state; the rules are tried in order and the first match wins.
class Run {
public:
    Run(const CompileOptions& options, qsizetype sizeHint)
        : m_options(options)
    {
        m_result.text.reserve(sizeHint + 2);
    }

    void line(QStringView line, int number);
    CompileResult finish();

private:
    void closeCommand();

    const CompileOptions& m_options;
    bool m_commandOpen = false;
    bool m_rawOpen = false;
    int m_commandLine = 0;
    QString m_pending;
    CompileResult m_result;
};

void Run::line(QStringView raw, int number)
{
    const QStringView line = stripLeading(raw);
    if (line.isEmpty())
        return;
    const Marker marker = markerOf(line);
    QString& out = m_result.text;
    // m_rawOpen is not tested, so a note inside a raw block is converted too, as long as no
    // command is open. "/~ hi" becomes "/var {--NOTE--} {hi}".
    if (!m_commandOpen && m_options.addNotes && marker == Marker::Note) {
        out += kNoteOpen;
        appendSpaced(out, stripTrailing(stripLeading(line.sliced(2))));
        out += u'}';
        out += kCrLf;
    } else if (!m_commandOpen && !m_rawOpen && marker == Marker::Command) {
        m_commandOpen = true;
        m_commandLine = number;
        appendSpaced(m_pending, line);
    } else if (m_commandOpen && !m_rawOpen && (marker == Marker::Command || marker == Marker::Text)) {
        // No separator is added between joined lines, but trailing blanks survive: "/a " and "b"
        // give "/a b", while "/a" and "b" give "/ab".
        appendSpaced(m_pending, line);
    } else if (marker == Marker::Raw) {
        // Text after "/&" on this line is discarded; raw content starts on the next line.
        m_rawOpen = true;
    } else if (m_rawOpen && marker != Marker::Closing && marker != Marker::Note) {
        appendSpaced(out, line);
        out += kCrLf;
    } else if (marker == Marker::Closing) {
        closeCommand();
    } else if (marker == Marker::Text) {
        // Only reached with neither a command nor a raw block open.
        m_result.diagnostics.droppedTextLines.push_back(number);
    }
}

// Ends commands and raw blocks alike. With no command open m_pending is empty, so just the line
// breaks are written.
void Run::closeCommand()
{
    m_commandOpen = false;
    m_rawOpen = false;
    QString& out = m_result.text;
    out += m_pending;
    out += kCrLf;
    m_pending.resize(0); // keeps the buffer for the next command
    if (m_options.addCrLf)
        out += kCrLf;
}

CompileResult Run::finish()
{
    // The text of an unclosed command stays in m_pending and does not reach the output; its first
    // line number is reported instead.
    if (m_commandOpen)
        m_result.diagnostics.unclosedCommandLine = m_commandLine;
    m_result.text += kCrLf;
    return std::move(m_result);
}

} // namespace

CompileResult CompileScript(QStringView text, const CompileOptions& options)
{
    Run run(options, text.size());
    const char16_t* const begin = text.utf16();
    const char16_t* const end = begin + text.size();
    const char16_t* start = begin;
    int number = 1;
    for (const char16_t* p = begin; p != end; ++p) {
        if (!endsLine(*p))
            continue;
        run.line(QStringView(start, p), number++);
        // CR LF counts as one line end. In "a\r\nb" p moves on to the LF at offset 2 and start
        // becomes 3; otherwise the LF would begin the next line.
        if (*p == u'\r' && p + 1 != end && p[1] == u'\n')
            ++p;
        start = p + 1;
    }
    // Handles a last line without a line end. Text that ends in a break has start == end here.
    if (start != end)
        run.line(QStringView(start, end), number);
    return run.finish();
}

QByteArray encodeCompiled(const QString& compiled)
{
    if (codepage::fitsCp1252(compiled))
        return codepage::encodeCp1252(compiled);
    return compiled.toUtf8();
}

} // namespace zarn::compiler
