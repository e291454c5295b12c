#pragma once

#include "document/scriptdocument.h"

#include <QHash>
#include <QPointer>
#include <QWidget>
#include <algorithm>

namespace zarntest {

// The editor and window part of a tool window's host, over a real
// document: the selection clamped as the view clamps it, the changed marks
// and the registered windows counted. `Host` adds its own calls.
template <typename Host> class FakeWindowHost : public Host {
public:
    zarn::ScriptDocument doc;
    int start = 0;
    int length = 0;
    int changedMarks = 0;
    QHash<QString, QPointer<QWidget>> toolWindows;
    QWidget* window = nullptr;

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
    void registerToolWindow(const QString& name, QWidget* w) override { toolWindows.insert(name, w); }
    QWidget* mainWindow() override { return window; }
    void showInViewer(const QString&, const QString&, const QString&, int, bool, int) override { }
};

} // namespace zarntest
