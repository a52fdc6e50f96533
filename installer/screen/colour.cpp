/*
 * Turns colour text into PC attribute bytes and applies comma-separated colour strings to a
 * ColourSetting. ParseColourCode reads one side of a pair, ParseColourPair joins the two sides
 * into one byte, and ApplyColourString walks the pairs by position.
 */
#include "installer/screen/colour.h"

#include <string>

namespace installer {
namespace {

struct ColourCode {
  int colour = -1;  // 0..7; -1 when the text names none
  bool bright = false;
  bool blink = false;
};

// Blanks are ignored, letters are uppercased, and '+' or '*' may appear anywhere. Text without
// letters gives colour -1 instead of failing, while an unknown name such as "X" fails.
std::optional<ColourCode> ParseColourCode(std::string_view text) {
  ColourCode code;
  std::string letters;
  for (char c : text) {
    if (c == '+') {
      code.bright = true;
    } else if (c == '*') {
      code.blink = true;
    } else if (c != ' ') {
      letters += static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    }
  }
  // The PC order of the eight base colours; "GR" and "RG" are the same brown.
  static constexpr std::string_view kNames[] = {"N", "B", "G", "BG", "R", "RB", "GR", "W"};
  if (letters.empty()) return code;
  // Reversed two-letter spellings are folded into the table's names before the lookup.
  if (letters == "GB") letters = "BG";
  if (letters == "BR") letters = "RB";
  if (letters == "RG") letters = "GR";
  for (int i = 0; i < 8; ++i) {
    if (letters == kNames[i]) {
      code.colour = i;
      return code;
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<Attribute> ParseColourPair(std::string_view pair) {
  const auto slash = pair.find('/');
  const auto fore = ParseColourCode(pair.substr(0, slash));
  // Without a slash, the background is parsed from empty text, gets -1 and becomes black.
  const auto back = ParseColourCode(slash == std::string_view::npos ? std::string_view() : pair.substr(slash + 1));
  if (!fore || !back) return std::nullopt;
  // "GR+/B": foreground 6 and background 1 give 0x16, and bright makes it 0x1E.
  int attr = (fore->colour < 0 ? 7 : fore->colour) | ((back->colour < 0 ? 0 : back->colour) << 4);
  if (fore->bright) attr |= kBrightBit;
  if (fore->blink || back->blink) attr |= kBlinkBit;
  return static_cast<Attribute>(attr);
}

std::optional<ColourSetting> ApplyColourString(ColourSetting current, std::string_view colour_string) {
  ColourSetting next = current;
  int index = 0;
  while (true) {
    const auto comma = colour_string.find(',');
    const std::string_view pair = colour_string.substr(0, comma);
    // A blank pair is skipped but still takes its position, so ",N/W" changes only the field
    // colour. Pairs after the second must parse but change nothing.
    if (pair.find_first_not_of(' ') != std::string_view::npos) {
      const auto attr = ParseColourPair(pair);
      if (!attr) return std::nullopt;
      if (index == 0) next.text = *attr;
      if (index == 1) next.field = *attr;
    }
    if (comma == std::string_view::npos) break;
    colour_string.remove_prefix(comma + 1);
    ++index;
  }
  return next;
}

}  // namespace installer
