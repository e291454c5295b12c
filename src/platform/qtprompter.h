#pragma once

#include "prompter.h"

#include <QFont>

class QWidget;

namespace zarn {

// Asks with Qt's own dialogs (not the desktop's native ones), so every
// question is readable through the accessibility bus.
class QtPrompter : public Prompter {
public:
    explicit QtPrompter(QWidget* parent = nullptr)
        : m_parent(parent)
    {
    }
    void setParent(QWidget* parent) { m_parent = parent; }

    MsgAnswer message(const QString& prompt, MsgStyle style, const QString& title) override;
    std::optional<FileDialogAnswer> fileDialog(const FileDialogRequest& request) override;
    std::optional<FontChoice> chooseFont(const FontChoice& preset) override;
    std::optional<ColorValue> chooseColor(ColorValue preset) override;
    std::optional<QString> inputBox(
        const QString& prompt, const QString& title, const QString& preset) override;
    void beep() override;

    // What the font dialog starts from: the face `preset` is drawn in, and
    // that face's own style of the preset's slant and weight.
    static QFont dialogFont(const FontChoice& preset);

    // "label|pattern|..." as Qt name filters; "*.*" matches every file.
    static QStringList nameFilters(const QString& filter);

private:
    QWidget* m_parent;
};

} // namespace zarn
