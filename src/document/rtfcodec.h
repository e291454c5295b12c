#pragma once

#include "richdocument.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace zarn::rtf {

// True when the content begins with "{\rtf".
bool isRtf(const QByteArray& bytes);

// Parses rich text into text and runs. Never throws; hostile input (deep
// nesting, huge numbers, \bin past the end, truncation) is read as far as it
// makes sense. Returns nullopt with a reason only when the bytes are not rich
// text at all.
std::optional<RichDocument> read(const QByteArray& bytes, QString* error = nullptr);

// Writes {\rtf1\ansi\ansicpg1252\deff0\uc1 with a font and colour table;
// characters outside Windows-1252 as \uN?. Runs with empty font name or zero
// size take `defaults`' values. What it writes reads back equal.
QByteArray write(const RichDocument& doc, const RichFormat& defaults);

} // namespace zarn::rtf
