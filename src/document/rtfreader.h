#pragma once

#include "richdocument.h"

#include <QByteArrayView>

namespace zarn::rtf {

// Reads rich text in one forward pass with an explicit group stack, so
// input of any shape costs time and memory in proportion to its size.
RichDocument readDocument(QByteArrayView bytes);

} // namespace zarn::rtf
