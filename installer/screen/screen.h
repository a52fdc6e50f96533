#pragma once
// The 80x25 PC text screen as video memory holds it: one code page 437 byte
// and one attribute per cell, plus the cursor. Everything the installer shows
// is written here first; a Terminal backend draws it. Tests compare
// ToString() and AttributesToString() with golden screens.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "installer/screen/colour.h"

namespace installer {

struct Cell {
  std::uint8_t ch = ' ';
  Attribute attr = kGreyOnBlack;
  bool operator==(const Cell&) const = default;
};

enum class CursorShape { kHidden, kUnderline, kBlock };

enum class FrameStyle { kSingle, kDouble };

// A rectangle of the screen, its edges included.
struct Region {
  int top = 0;
  int left = 0;
  int bottom = 0;
  int right = 0;
};

class Screen {
 public:
  static constexpr int kRows = 25;
  static constexpr int kCols = 80;

  const Cell& at(int row, int col) const { return cells_[Index(row, col)]; }
  Cell& at(int row, int col) { return cells_[Index(row, col)]; }

  // The region to blanks in `attr` (clipped to the screen).
  void Fill(const Region& region, Attribute attr);
  // `text` from (row, col) in `attr`, clipped at the right edge: nothing wraps.
  void Put(int row, int col, std::string_view text, Attribute attr);
  // The outline of the rectangle, in the PC's order of frame characters.
  void Frame(int top, int left, int bottom, int right, FrameStyle style, Attribute attr);
  // Every row one up; the bottom row becomes blanks in `attr`.
  void ScrollUp(Attribute attr);

  int cursor_row() const { return cursor_row_; }
  // May be kCols after a text that ends on the last column, as on the PC.
  int cursor_col() const { return cursor_col_; }
  void MoveCursor(int row, int col);
  CursorShape cursor_shape() const { return cursor_shape_; }
  void SetCursorShape(CursorShape shape) { cursor_shape_ = shape; }

  // 25 lines of UTF-8 text ending in "\n", each without its trailing blanks.
  std::string ToString() const;
  // 25 lines "RR: AAxN AAxN ...": the runs of equal attributes (hex) per row.
  std::string AttributesToString() const;

  bool operator==(const Screen&) const = default;

 private:
  static int Index(int row, int col) { return row * kCols + col; }

  std::array<Cell, kRows * kCols> cells_{};
  int cursor_row_ = 0;
  int cursor_col_ = 0;
  CursorShape cursor_shape_ = CursorShape::kUnderline;
};

}  // namespace installer
