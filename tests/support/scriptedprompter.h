#pragma once

#include "platform/prompter.h"

#include <QList>
#include <QString>
#include <deque>
#include <variant>

namespace zarn {

// A prompter for tests: answers from queues and records every prompt. An
// unexpected prompt (empty queue) answers the safe way (Cancel / cancel) and
// is recorded, so a test sees it instead of hanging on a real dialog.
class ScriptedPrompter : public Prompter {
public:
    struct Record {
        enum class Kind { Message, FileDialog, Font, Color, Beep, Input } kind;
        QString prompt;
        MsgStyle style = MsgStyle::Ok;
        QString title;
        FileDialogRequest file;
        FontChoice font; // what the font dialog started from
        ColorValue color = 0;
        QString preset; // what an input box started with
    };

    ScriptedPrompter(); // installs itself
    ~ScriptedPrompter() override; // puts the previous prompter back

    void answer(MsgAnswer a) { m_messages.push_back(a); }
    void answerFile(std::optional<FileDialogAnswer> a) { m_files.push_back(a); }
    void answerFont(std::optional<FontChoice> a) { m_fonts.push_back(a); }
    void answerColor(std::optional<ColorValue> a) { m_colors.push_back(a); }
    void answerInput(std::optional<QString> a) { m_inputs.push_back(a); }

    const QList<Record>& records() const { return m_records; }
    QList<Record> messages() const;
    void clear() { m_records.clear(); }
    // Forgets the records and every answer not yet given.
    void reset();

    MsgAnswer message(const QString& prompt, MsgStyle style, const QString& title) override;
    std::optional<FileDialogAnswer> fileDialog(const FileDialogRequest& request) override;
    std::optional<FontChoice> chooseFont(const FontChoice& preset) override;
    std::optional<ColorValue> chooseColor(ColorValue preset) override;
    std::optional<QString> inputBox(
        const QString& prompt, const QString& title, const QString& preset) override;
    void beep() override;
    int beeps() const;

private:
    Prompter* m_previous = nullptr;
    std::deque<MsgAnswer> m_messages;
    std::deque<std::optional<FileDialogAnswer>> m_files;
    std::deque<std::optional<FontChoice>> m_fonts;
    std::deque<std::optional<ColorValue>> m_colors;
    std::deque<std::optional<QString>> m_inputs;
    QList<Record> m_records;
};

} // namespace zarn
