#pragma once
// Code page 437, the character set of the PC text screen: each screen cell
// holds one of its bytes. The renderer shows a byte as its Unicode character,
// and the keyboard turns typed Unicode characters back into bytes.

#include <cstdint>
#include <optional>
#include <string>

namespace installer {

// The Unicode character that the PC shows for `byte` (00h shows as a blank).
char32_t Cp437ToUnicode(std::uint8_t byte);

// The byte that shows `ch`, if code page 437 has it.
std::optional<std::uint8_t> UnicodeToCp437(char32_t ch);

// `ch` encoded as UTF-8.
std::string Utf8(char32_t ch);

}  // namespace installer
