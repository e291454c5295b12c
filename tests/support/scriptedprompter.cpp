/*
 * Replaces interactive prompts with prepared answers for as long as the object lives: construction
 * makes it the current prompter and destruction hands that role back. Each prompt that wants an
 * answer first appends a record, then returns at once with the front of the queue for its own
 * kind. The queues are independent, so answers pair with prompts in order within a kind, not
 * across kinds.
 */
#include "scriptedprompter.h"

#include <algorithm>

namespace zarn {

namespace {

// Consumes one queued answer. An empty result has two causes: nothing was queued, or the queued
// entry is itself empty, which scripts a cancelled dialog and still uses up its place.
template <typename T> std::optional<T> takeFront(std::deque<std::optional<T>>& queue)
{
    std::optional<T> a;
    if (!queue.empty()) {
        if (queue.front())
            a.emplace(*queue.front());
        queue.pop_front();
    }
    return a;
}

} // namespace

ScriptedPrompter::ScriptedPrompter()
{
    m_previous = setPrompter(this);
}

ScriptedPrompter::~ScriptedPrompter()
{
    // Nested prompters must be destroyed in reverse order of construction, or the later one would
    // reinstall a pointer to one already gone.
    setPrompter(m_previous);
}

QList<ScriptedPrompter::Record> ScriptedPrompter::messages() const
{
    QList<Record> out;
    for (const Record& r : m_records)
        if (r.kind == Record::Kind::Message)
            out.append(r);
    return out;
}

void ScriptedPrompter::reset()
{
    m_records.clear();
    m_messages.clear();
    m_files.clear();
    m_fonts.clear();
    m_colors.clear();
    m_inputs.clear();
}

MsgAnswer ScriptedPrompter::message(const QString& prompt, MsgStyle style, const QString& title)
{
    m_records.append({ Record::Kind::Message, prompt, style, title, {}, {}, 0 });
    if (m_messages.empty()) {
        // With nothing queued the answer depends on the style: Ok for a plain notice, No for a
        // yes/no question, Cancel for the rest.
        switch (style) {
        case MsgStyle::Ok:
        case MsgStyle::OkInformation:
            return MsgAnswer::Ok;
        case MsgStyle::YesNo:
        case MsgStyle::YesNoDefaultNo:
            return MsgAnswer::No;
        default:
            return MsgAnswer::Cancel;
        }
    }
    MsgAnswer a = m_messages.front();
    m_messages.pop_front();
    return a;
}

std::optional<FileDialogAnswer> ScriptedPrompter::fileDialog(const FileDialogRequest& request)
{
    m_records.append({ Record::Kind::FileDialog, {}, MsgStyle::Ok, {}, request, {}, 0 });
    return takeFront(m_files);
}

std::optional<FontChoice> ScriptedPrompter::chooseFont(const FontChoice& preset)
{
    m_records.append({ Record::Kind::Font, {}, MsgStyle::Ok, {}, {}, preset, 0 });
    return takeFront(m_fonts);
}

std::optional<ColorValue> ScriptedPrompter::chooseColor(ColorValue preset)
{
    m_records.append({ Record::Kind::Color, {}, MsgStyle::Ok, {}, {}, {}, preset });
    return takeFront(m_colors);
}

std::optional<QString> ScriptedPrompter::inputBox(
    const QString& prompt, const QString& title, const QString& preset)
{
    m_records.append({ Record::Kind::Input, prompt, MsgStyle::Ok, title, {}, {}, 0, preset });
    return takeFront(m_inputs);
}

void ScriptedPrompter::beep()
{
    m_records.append({ Record::Kind::Beep, {}, MsgStyle::Ok, {}, {}, {}, 0 });
}

int ScriptedPrompter::beeps() const
{
    return int(std::count_if(
        m_records.begin(), m_records.end(), [](const Record& r) { return r.kind == Record::Kind::Beep; }));
}

} // namespace zarn
