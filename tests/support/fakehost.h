#pragma once

#include "bracers/bracerhost.h"
#include "colorizer/colorizerhost.h"
#include "compiler/compilerhost.h"
#include "document/scriptdocument.h"
#include "platform/commandregistry.h"

#include <QBrush>
#include <QHash>
#include <QList>
#include <QStringList>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <array>
#include <functional>
#include <optional>
#include <vector>

namespace zarntest {

// The main window's side of the commands, without a window: the document, a
// selection kept as two ints (clamped as the view clamps it), settable ticks,
// colours and command character, and a record of what the commands showed.
class FakeHost : public zarn::ColorizerHost, public zarn::BracerHost, public zarn::CompilerHost {
public:
    struct ViewerCall {
        QString caption;
        QString text;
        QString fontName;
        int pointSize = 0;
        bool bold = false;
        int caret = 0;
    };

    // Distinct colours per slot, so a character's colour tells its slot.
    FakeHost()
    {
        for (int k = 0; k < 8; ++k)
            colors[size_t(k)] = zarn::colorValue(10 + k, 20 + k, 30 + k);
    }

    zarn::ScriptDocument doc;
    int start = 0;
    int length = 0;
    int changedMarks = 0;
    std::array<zarn::ColorValue, 8> colors {};
    QString commandChar = QStringLiteral("/");
    QString fileName;
    bool activeProgress = true;
    bool addNotes = true;
    bool lineFeeds = true;
    bool locked = false;
    QList<bool> lockCalls;
    QList<bool> paintingCalls;
    QStringList progress;
    std::optional<ViewerCall> viewer;
    QHash<QString, QWidget*> toolWindows;
    QWidget* window = nullptr;
    std::vector<std::array<zarn::ColorValue, 8>> stored;

    // EditorHost
    zarn::ScriptDocument& document() override { return doc; }
    int selStart() const override { return start; }
    int selLength() const override { return length; }
    void select(int s, int l) override
    {
        const int total = doc.length();
        start = std::clamp(s, 0, total);
        length = std::clamp(start + std::max(l, 0), start, total) - start;
    }
    void markChanged() override { ++changedMarks; }

    // ColorPickerHost
    zarn::ColorValue colorSlot(int k) const override
    {
        return k >= 0 && k < 8 ? colors[size_t(k)] : zarn::ColorValue(0);
    }
    QString commandCharacter() const override { return commandChar; }
    void SetColorArray(int n, zarn::ColorValue c) override
    {
        if (n >= 0 && n < 8)
            colors[size_t(n)] = c;
    }
    void StoreColors(const std::array<zarn::ColorValue, 8>& c) override { stored.push_back(c); }

    // WindowHost
    void registerToolWindow(const QString& name, QWidget* w) override { toolWindows.insert(name, w); }
    QWidget* mainWindow() override { return window; }
    void showInViewer(const QString& caption, const QString& text, const QString& fontName, int pointSize,
        bool bold, int caret) override
    {
        viewer = ViewerCall { caption, text, fontName, pointSize, bold, caret };
    }

    // ColorizerHost
    void showProgress(const QString& text) override { progress << text; }
    void setPainting(bool on) override { paintingCalls << on; }

    // BracerHost
    bool showActiveProgress() const override { return activeProgress; }
    void setLocked(bool on) override
    {
        locked = on;
        lockCalls << on;
    }

    // CompilerHost
    const zarn::ScriptDocument& document() const override { return doc; }
    QString activeFileName() const override { return fileName; }
    bool compileAddNotes() const override { return addNotes; }
    bool compileLineFeeds() const override { return lineFeeds; }
};

// Keeps what a subsystem registers, to run it by the item's name.
class FakeRegistry : public zarn::CommandRegistry {
public:
    bool registerCommand(const QString& itemName, std::function<void()> run) override
    {
        names << itemName;
        commands.insert(itemName, std::move(run));
        return true;
    }
    // False when nothing runnable is registered under `itemName`.
    bool run(const QString& itemName) const
    {
        const auto f = commands.value(itemName);
        if (!f)
            return false;
        f();
        return true;
    }

    QStringList names; // in the order they came
    QHash<QString, std::function<void()>> commands;
};

// The slot of every character of `doc`, read from its colour layer: -1 for a
// colour of no slot, no colour at all, and the two characters of a line
// break (one paragraph break in the document, which shows no colour).
inline std::vector<int> paintedSlots(
    const zarn::ScriptDocument& doc, const std::array<zarn::ColorValue, 8>& colors)
{
    std::vector<int> out;
    const QString text = doc.text();
    for (int i = 0; i < int(text.size()); ++i) {
        int slot = -1;
        if (text[i] != QLatin1Char('\r') && text[i] != QLatin1Char('\n')) {
            if (const auto v = doc.colors().colorAt(doc.toPosition(i)))
                for (int k = 0; k < 8; ++k)
                    if (*v == colors[size_t(k)])
                        slot = k;
        }
        out.push_back(slot);
    }
    return out;
}

} // namespace zarntest
