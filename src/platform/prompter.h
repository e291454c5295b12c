#pragma once

#include "document/colorvalue.h"

#include <QString>
#include <optional>

namespace zarn {

// The five message box kinds the program uses.
enum class MsgStyle {
    Ok,
    OkInformation,
    YesNoCancel,
    YesNoCancelWarning, // Cancel is the default button
    OkCancelCritical,
    YesNo, // Yes is the default button
    YesNoDefaultNo, // for a question whose Yes loses something
};

enum class MsgAnswer { Ok, Cancel, Yes, No };

inline const QString kAppTitle = QStringLiteral("Zarn_Edit");

struct FileDialogRequest {
    bool save = false;
    QString filter; // "label|pattern|label|pattern"
    int filterIndex = 1; // from 1
    QString fileName; // the dialog starts from this
};

struct FileDialogAnswer {
    QString fileName; // full path
    int filterIndex = 1;
};

struct FontChoice {
    QString name;
    double size = 0;
    bool bold = false;
    bool italic = false;
};

// Every modal question goes through one prompter: the program installs one
// that opens real dialogs, tests one that answers from a script.
class Prompter {
public:
    virtual ~Prompter() = default;
    virtual MsgAnswer message(const QString& prompt, MsgStyle style, const QString& title) = 0;
    // nullopt when the user cancels.
    virtual std::optional<FileDialogAnswer> fileDialog(const FileDialogRequest& request) = 0;
    virtual std::optional<FontChoice> chooseFont(const FontChoice& preset) = 0;
    virtual std::optional<ColorValue> chooseColor(ColorValue preset) = 0;
    // A one-line text box filled with `preset`; nullopt when cancelled.
    virtual std::optional<QString> inputBox(
        const QString& prompt, const QString& title, const QString& preset)
        = 0;
    // The system beep: something the user asked for is not there.
    virtual void beep() = 0;
};

// The installed prompter; never null once the program or a test set one.
Prompter& prompter();
// Installs `p` (not owned) and returns the previous one.
Prompter* setPrompter(Prompter* p);

// The program's failure report: what failed, the path, then the reason.
QString failureMessage(const QString& what, const QString& path, const QString& reason);

// The message box: a box without a title of its own carries "Zarn_Edit".
MsgAnswer MsgBox(const QString& prompt, MsgStyle style = MsgStyle::Ok, const QString& title = kAppTitle);

} // namespace zarn
