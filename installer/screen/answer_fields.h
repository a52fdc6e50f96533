#pragma once
// Answer fields: the editing of one field's text by keys, as the installer's
// read does it. A field's text keeps its length; typing overwrites (or, with
// insert mode on, inserts and pushes the last character out); a field takes
// exactly its width, so characters typed past its last position are refused;
// the picture restricts what each position takes; Alt keys type nothing. The read itself (which field is
// visited, when it ends) is Ui::Read.

#include <cstdint>
#include <functional>
#include <string>

#include "installer/screen/keys.h"

namespace installer {

// A field's acceptance condition: while it is false for the edited text, the
// field cannot be left.
using AcceptanceCondition = std::function<bool(const std::string& text)>;

// Conditions the stages use.
bool IsYesOrNo(const std::string& text);  // "Y" or "N"

struct AnswerField {
  int row = 0;
  int col = 0;
  std::string* variable = nullptr;  // edited in place; its length is the field's width
  // One character per position: "!" capitals, "9" digits only; a position
  // beyond the picture, or any other character, takes anything.
  std::string picture;
  AcceptanceCondition condition;  // empty: the field can always be left
};

// Where a key sends the read from the current field.
enum class FieldExit {
  kStay,      // the key edited, moved within the field, or did nothing
  kNext,      // Enter, Down, Tab
  kPrevious,  // Up, Shift-Tab
  kFirst,     // Ctrl-Home
  kEndRead,   // PgUp, PgDn, Ctrl-W
};

class FieldEditor {
 public:
  // `insert_mode` is the read's setting, which Ins switches for every field.
  FieldEditor(std::string text, std::string picture, bool* insert_mode);

  FieldExit Apply(const Key& key);

  const std::string& text() const { return text_; }
  int cursor() const { return cursor_; }

 private:
  bool Accepts(int pos, std::uint8_t* ch) const;
  void Type(std::uint8_t ch);
  void DeleteAt(int pos, int count);
  int WordStartLeft() const;
  int WordStartRight() const;
  int last() const { return static_cast<int>(text_.size()) - 1; }

  std::string text_;
  const std::string original_;
  const std::string picture_;
  bool* insert_mode_;
  int cursor_ = 0;
  // A character went into the last position: the field is full up to its
  // width, and further characters are refused until a key moves or edits.
  bool past_end_ = false;
};

}  // namespace installer
