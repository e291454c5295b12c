#pragma once

#include "richdocument.h"

#include <QByteArray>

namespace zarn::rtf {

// Rich text in Windows-1252 with \uN? for everything else. Runs are taken
// in order and clamped to the text; gaps get the default format. The
// streaming form, writeRuns, is declared with the codec.
QByteArray writeDocument(const RichDocument& doc, const RichFormat& defaults);

} // namespace zarn::rtf
