#pragma once

#include <string_view>

namespace zarn::rtf {

// Font sizes are kept in half points between 1 and this (1638 pt), so a
// hostile \fs cannot ask the surface for an absurd font.
constexpr int kMaxHalfPoints = 3276;

// The control words the reader acts on; every other word is ignored.
enum class Word : unsigned char {
    Unknown,
    FontTable,
    ColorTable,
    SkipDestination, // a destination whose text is not document text
    Ansi,
    Mac,
    Pc,
    Pca,
    AnsiCodePage,
    DefaultFont,
    FontCharset,
    FontCodePage,
    Red,
    Green,
    Blue,
    Plain,
    Font,
    FontSize,
    Bold,
    Italic,
    Underline, // \ul and its styled variants (\uldb, \ulwave, ...)
    UnderlineNone,
    ForeColor,
    Unicode,
    UnicodeSkip,
    Binary,
    Par, // \par and \sect
    Character, // a word that stands for one character (\tab, \line, \emdash, ...)
};

struct WordInfo {
    Word word = Word::Unknown;
    char16_t character = 0; // for Word::Character
};

WordInfo lookupWord(std::string_view name);

} // namespace zarn::rtf
