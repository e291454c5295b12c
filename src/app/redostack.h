#pragma once

#include "document/colorlayer.h"
#include "document/formatruns.h"

#include <QString>
#include <optional>
#include <vector>

namespace zarn {

// What Undo took back, newest last, kept as edits of the raw text: redoing
// one puts `text` back in place of the `length` characters at `position`.
// Each entry applies to the text as the undo before it left it, so any other
// change of the text must clear the stack.
class RedoStack {
public:
    struct Step {
        int position = 0;
        int length = 0;
        QString text;
        // The colours and fonts of `text`, starts relative to it; none
        // where only the characters came back.
        std::vector<LayerRun> colors;
        std::vector<FormatRun> fonts;
    };

    void push(Step step) { m_steps.push_back(std::move(step)); }
    std::optional<Step> pop();
    void clear() { m_steps.clear(); }
    bool isEmpty() const { return m_steps.empty(); }
    int size() const { return int(m_steps.size()); }
    size_t memoryBytes() const;

private:
    std::vector<Step> m_steps;
};

} // namespace zarn
