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

// Colorize All's result as the colorizer's token runs, starts in order: on a
// script they take a fraction of the memory of a slot per character.
struct TokenPaint {
    std::vector<colorizer::ColorRun> runs;
};
TokenPaint colorizeTokens(QStringView editorText, QStringView commandCharacter);

// Takes the output piece by piece; false stops the writer.
using ByteSink = rtf::ByteSink;

// writeHtml and writeRichText over token runs, streamed to `sink` in pieces
// of about a megabyte; false when the sink refused one.
bool writeHtml(QStringView editorText, const TokenPaint& paint, const ToolSettings& settings,
    const QString& title, const ByteSink& sink);
bool writeRichText(
    QStringView editorText, const TokenPaint& paint, const ToolSettings& settings, const ByteSink& sink);

} // namespace zarn::cli
