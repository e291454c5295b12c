#pragma once

#include "richdocument.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <functional>
#include <optional>

namespace zarn::rtf {

// True when the content begins with "{\rtf".
bool isRtf(const QByteArray& bytes);

// Parses rich text into text and runs. Never throws; hostile input (deep
// nesting, huge numbers, truncation) is read as far as it makes sense.
// Returns nullopt with a reason when the bytes are not rich text, are larger
// than 1 GiB, or claim binary data (\binN) past their end: no text is ever
// dropped without a word.
std::optional<RichDocument> read(const QByteArray& bytes, QString* error = nullptr);

// read's text alone, for readers that need no formatting: no runs are kept.
std::optional<QString> readText(const QByteArray& bytes, QString* error = nullptr);

// Writes {\rtf1\ansi\ansicpg1252\deff0\uc1 with a font and colour table;
// characters outside Windows-1252 as \uN?. Runs with empty font name or zero
// size take `defaults`' values. What it writes reads back equal.
QByteArray write(const RichDocument& doc, const RichFormat& defaults);

// Takes the written bytes piece by piece; false stops the writer.
using ByteSink = std::function<bool(QByteArrayView bytes)>;
// Gets text[start, end) in `format`; '\n' in the text is a paragraph mark.
using RunVisitor = std::function<void(qsizetype start, qsizetype end, const RichFormat& format)>;
// Hands every run to the visitor in order; called twice, once to gather the
// font and colour tables and once to write, and must give the same runs.
using RunSource = std::function<void(const RunVisitor& visit)>;

// What write writes for a document of those runs over `text`, streamed to
// `sink` in pieces of about a megabyte, with no document built; false when
// the sink refused a piece.
bool writeRuns(QStringView text, const RunSource& runs, const RichFormat& defaults, const ByteSink& sink);

} // namespace zarn::rtf
