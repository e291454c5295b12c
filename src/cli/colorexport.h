#pragma once

#include "cli/toolsettings.h"
#include "colorizer/colorscan.h"
#include "document/richdocument.h"
#include "document/rtfcodec.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <functional>
#include <vector>

// The colorizer's result written out of the editor: as a web page and as
// rich text the editor opens with the same colours.
namespace zarn::cli {

// The slot of every character of `editorText` (CR LF breaks) after
// Colorize All with `commandCharacter`.
std::vector<colorizer::Slot> colorizeAll(QStringView editorText, QStringView commandCharacter);

// A standalone UTF-8 page: a <pre> in the regular colour on the background
// colour, one span per run of another slot, text escaped, LF line breaks.
QByteArray writeHtml(QStringView editorText, const std::vector<colorizer::Slot>& painted,
    const ToolSettings& settings, const QString& title);

// The text with '\n' breaks and one coloured run per run of equal painted; font
// and size are left to the writer's defaults.
RichDocument colorizedDocument(
    QStringView editorText, const std::vector<colorizer::Slot>& painted, const ToolSettings& settings);

// colorizedDocument written as rich text in the settings' font.
QByteArray writeRichText(
    QStringView editorText, const std::vector<colorizer::Slot>& painted, const ToolSettings& settings);

// Takes the output piece by piece; false stops the writer.
using ByteSink = rtf::ByteSink;

// What writeHtml and writeRichText write for Colorize All with the settings'
// command character, streamed to `sink` in pieces of about a megabyte while
// the scan runs: neither a slot per character nor a list of the runs is
// held. False when the sink refused a piece.
bool writeHtml(
    QStringView editorText, const ToolSettings& settings, const QString& title, const ByteSink& sink);
bool writeRichText(QStringView editorText, const ToolSettings& settings, const ByteSink& sink);

} // namespace zarn::cli
