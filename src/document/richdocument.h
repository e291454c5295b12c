#pragma once

#include "colorvalue.h"

#include <QString>
#include <optional>
#include <vector>

namespace zarn {

// Character attributes of one run. Empty/zero/nullopt fields mean "the
// surface's default" (auto colour, default font).
struct RichFormat {
    QString fontName;
    double pointSize = 0; // 0: default size
    bool bold = false;
    bool italic = false;
    bool underline = false;
    std::optional<ColorValue> color;

    bool operator==(const RichFormat&) const = default;
};

struct RichRun {
    int start = 0; // offset into RichDocument::text
    int length = 0;
    RichFormat format;

    bool operator==(const RichRun&) const = default;
};

// Formatted text independent of any widget. Paragraphs are separated by a
// single '\n'; runs are in order, do not overlap and cover the text.
struct RichDocument {
    QString text;
    std::vector<RichRun> runs;
};

} // namespace zarn
