#pragma once

#include "richdocument.h"

#include <QByteArrayView>
#include <QString>
#include <optional>

namespace zarn::rtf {

// Reads rich text in one forward pass with an explicit group stack, so
// input of any shape costs time and memory in proportion to its size.
// Nullopt with a reason when the input cannot be read whole: larger than
// 1 GiB, or binary data (\binN) claimed past its end, which would hide
// whatever follows. Without `withRuns` only the text is kept.
std::optional<RichDocument> readDocument(QByteArrayView bytes, bool withRuns, QString* error);

} // namespace zarn::rtf
