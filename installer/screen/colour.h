#pragma once
// Colour strings as the installer writes them ("GR+/B", "W+*/N",
// "W/N,N/W,N,N,N/W") and the PC text attributes they stand for: background in
// bits 4-6, foreground in bits 0-3 (bit 3 bright), blink in bit 7.

#include <cstdint>
#include <optional>
#include <string_view>

namespace installer {

using Attribute = std::uint8_t;

inline constexpr Attribute kGreyOnBlack = 0x07;  // "W/N": default text
inline constexpr Attribute kBlackOnGrey = 0x70;  // "N/W": answer fields
inline constexpr Attribute kBlinkBit = 0x80;
inline constexpr Attribute kBrightBit = 0x08;

inline constexpr std::string_view kDefaultColourString = "W/N,N/W,N,N,N/W";

// One colour pair such as "GR+/B" or "W+*/N". A missing background is black,
// a missing foreground grey. nullopt when a letter code is unknown.
std::optional<Attribute> ParseColourPair(std::string_view pair);

// The settings of a colour string that the installer's screen uses: the text
// colour (first pair) and the answer-field colour (second pair). A pair left
// out, or left empty, keeps its previous value.
struct ColourSetting {
  Attribute text = kGreyOnBlack;
  Attribute field = kBlackOnGrey;
};
std::optional<ColourSetting> ApplyColourString(ColourSetting current, std::string_view colour_string);

}  // namespace installer
