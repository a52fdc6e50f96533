/*
 * Implements Screen's drawing on the flat row-major cell array. Fills, text, frames and scrolling
 * each clip to the 25 x 80 grid instead of rejecting off-screen coordinates, while MoveCursor
 * asserts its range. ToString and AttributesToString render the cells for golden-screen
 * comparisons in tests.
 */
#include "installer/screen/screen.h"

#include <algorithm>
#include <cassert>
#include <cstdio>

#include "installer/screen/cp437.h"

namespace installer {

void Screen::Fill(const Region& region, Attribute attr) {
  // Clamping only narrows the region; an inverted or wholly off-screen region leaves an empty loop
  // range and changes nothing.
  const int top = std::max(region.top, 0);
  const int left = std::max(region.left, 0);
  const int bottom = std::min(region.bottom, kRows - 1);
  const int right = std::min(region.right, kCols - 1);
  for (int r = top; r <= bottom; ++r) {
    for (int c = left; c <= right; ++c) at(r, c) = Cell{' ', attr};
  }
}

void Screen::Put(int row, int col, std::string_view text, Attribute attr) {
  if (row < 0 || row >= kRows) return;
  for (char ch : text) {
    // col advances even off-screen, so text starting at column -2 shows from its third character.
    // At column 76, "ABCDEF" keeps "ABCD".
    if (col >= 0 && col < kCols) at(row, col) = Cell{static_cast<std::uint8_t>(ch), attr};
    ++col;
  }
}

void Screen::Frame(int top, int left, int bottom, int right, FrameStyle style, Attribute attr) {
  // top-left, top, top-right, right, bottom-right, bottom, bottom-left, left
  static constexpr std::uint8_t kSingle[8] = {0xDA, 0xC4, 0xBF, 0xB3, 0xD9, 0xC4, 0xC0, 0xB3};
  static constexpr std::uint8_t kDouble[8] = {0xC9, 0xCD, 0xBB, 0xBA, 0xBC, 0xCD, 0xC8, 0xBA};
  const std::uint8_t* f = style == FrameStyle::kSingle ? kSingle : kDouble;
  auto put = [&](int r, int c, std::uint8_t ch) {
    if (r >= 0 && r < kRows && c >= 0 && c < kCols) at(r, c) = Cell{ch, attr};
  };
  // Edges are drawn first and corners last, so the corners win where edges meet. With right ==
  // left + 1 this loop is empty and the top and bottom rows get only corners.
  for (int c = left + 1; c < right; ++c) {
    put(top, c, f[1]);
    put(bottom, c, f[5]);
  }
  for (int r = top + 1; r < bottom; ++r) {
    put(r, right, f[3]);
    put(r, left, f[7]);
  }
  put(top, left, f[0]);
  put(top, right, f[2]);
  put(bottom, right, f[4]);
  put(bottom, left, f[6]);
}

void Screen::ScrollUp(Attribute attr) {
  // Rows 1..24 move to rows 0..23; std::copy permits this overlap because the destination begins
  // before the source.
  std::copy(cells_.begin() + kCols, cells_.end(), cells_.begin());
  Fill({.top = kRows - 1, .left = 0, .bottom = kRows - 1, .right = kCols - 1}, attr);
}

void Screen::MoveCursor(int row, int col) {
  assert(row >= 0 && row < kRows && col >= 0 && col <= kCols);
  cursor_row_ = row;
  cursor_col_ = col;
}

std::string Screen::ToString() const {
  std::string out;
  for (int r = 0; r < kRows; ++r) {
    std::string line;
    for (int c = 0; c < kCols; ++c) line += Utf8(Cp437ToUnicode(at(r, c).ch));
    // On an all-blank row find_last_not_of returns npos, and npos + 1 wraps to 0, so the whole
    // line is erased.
    line.erase(line.find_last_not_of(' ') + 1);
    out += line;
    out += '\n';
  }
  return out;
}

std::string Screen::AttributesToString() const {
  std::string out;
  char buf[16];
  for (int r = 0; r < kRows; ++r) {
    std::snprintf(buf, sizeof buf, "%02d:", r);
    out += buf;
    int c = 0;
    while (c < kCols) {
      // end scans to the first column whose attribute differs from column c. For row 0 with
      // columns 21..53 filled in 0x1E, this yields " 07x21 1Ex33 07x26".
      int end = c;
      while (end < kCols && at(r, end).attr == at(r, c).attr) ++end;
      std::snprintf(buf, sizeof buf, " %02Xx%d", at(r, c).attr, end - c);
      out += buf;
      c = end;
    }
    out += '\n';
  }
  return out;
}

}  // namespace installer
