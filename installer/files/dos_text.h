#pragma once
// Blank handling of the installer's text values: answer fields and table
// values are blank-padded to their width, and only the text inside counts.

#include <string_view>

namespace installer {

// text without its leading and trailing blanks.
constexpr std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// True when text holds nothing but blanks (or nothing at all).
constexpr bool AllBlanks(std::string_view text) { return text.find_first_not_of(' ') == std::string_view::npos; }

}  // namespace installer
