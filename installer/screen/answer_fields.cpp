/*
 * Edits one field's fixed-length text one key at a time. Apply sorts each key into either a result
 * that leaves the field or an edit made inside it. Type checks the picture through Accepts and
 * writes one character. DeleteAt closes the gap by shifting left and padding with blanks, so the
 * length never changes. Insert mode lives outside the editor and is shared through a pointer.
 * past_end_ records that the last position was filled, and later characters are refused until a
 * key that moves or edits clears it.
 */
#include "installer/screen/answer_fields.h"

#include <algorithm>

namespace installer {

bool IsYesOrNo(const std::string& text) { return text == "Y" || text == "N"; }

FieldEditor::FieldEditor(std::string text, std::string picture, bool* insert_mode)
    : text_(std::move(text)), original_(text_), picture_(std::move(picture)), insert_mode_(insert_mode) {}

// A position past the picture gets rule 'X', which takes anything. '!' rewrites the caller's byte
// in place, so 'a' under '!' is written as 'A'.
bool FieldEditor::Accepts(int pos, std::uint8_t* ch) const {
  const char rule = pos < static_cast<int>(picture_.size()) ? picture_[pos] : 'X';
  if (rule == '9') return *ch >= '0' && *ch <= '9';
  if (rule == '!' && *ch >= 'a' && *ch <= 'z') *ch = static_cast<std::uint8_t>(*ch - 'a' + 'A');
  return true;
}

void FieldEditor::Type(std::uint8_t ch) {
  if (past_end_ || !Accepts(cursor_, &ch)) return;
  if (*insert_mode_) {
    // Inserting and then dropping the last character keeps the width: "abcd" with the cursor at 1
    // and 'X' becomes "aXbcd" and then "aXbc".
    text_.insert(text_.begin() + cursor_, static_cast<char>(ch));
    text_.pop_back();
  } else {
    text_[cursor_] = static_cast<char>(ch);
  }
  // The last position keeps the cursor: a field is left only by a key.
  past_end_ = cursor_ == last();
  // past_end_ is decided before the cursor moves: typing on "abc" at 2 sets it and the cursor
  // stays at 2.
  cursor_ = std::min(cursor_ + 1, last());
}

void FieldEditor::DeleteAt(int pos, int count) {
  // count is clamped to the characters from pos to the end, and as many blanks are appended:
  // DeleteAt(1, 1) on "abcd" gives "acd ".
  count = std::min(count, static_cast<int>(text_.size()) - pos);
  if (count <= 0) return;
  text_.erase(pos, count);
  text_.append(count, ' ');
}

// Skips blanks left of the cursor, then the word before them, and stops on that word's first
// character.
int FieldEditor::WordStartLeft() const {
  int pos = cursor_;
  while (pos > 0 && text_[pos - 1] == ' ') --pos;
  while (pos > 0 && text_[pos - 1] != ' ') --pos;
  return pos;
}

// Passes the rest of the current word, then the blanks after it. It may return the text's size,
// which the cursor move clamps but Ctrl-T uses as a delete count.
int FieldEditor::WordStartRight() const {
  int pos = cursor_;
  const int size = static_cast<int>(text_.size());
  while (pos < size && text_[pos] != ' ') ++pos;
  while (pos < size && text_[pos] == ' ') ++pos;
  return pos;
}

FieldExit FieldEditor::Apply(const Key& key) {
  // An empty field has no position to edit (last() is -1), so only the forward keys leave it and
  // the rest do nothing.
  if (text_.empty()) {
    return key.code == KeyCode::kEnter || key.code == KeyCode::kDown || key.code == KeyCode::kTab ? FieldExit::kNext
                                                                                                  : FieldExit::kStay;
  }
  // A full field takes characters again after a key that moves or edits;
  // keys that do nothing in a field leave it full.
  if (key.code != KeyCode::kChar && key.code != KeyCode::kEsc && key.code != KeyCode::kAlt &&
      key.code != KeyCode::kOther && key.code != KeyCode::kIns) {
    past_end_ = false;
  }
  switch (key.code) {
    case KeyCode::kChar: Type(key.ch); break;
    case KeyCode::kEnter:
    case KeyCode::kDown:
    case KeyCode::kTab: return FieldExit::kNext;
    case KeyCode::kUp:
    case KeyCode::kShiftTab: return FieldExit::kPrevious;
    case KeyCode::kCtrlHome: return FieldExit::kFirst;
    case KeyCode::kPgUp:
    case KeyCode::kPgDn:
    case KeyCode::kCtrlW: return FieldExit::kEndRead;
    case KeyCode::kHome: cursor_ = 0; break;
    case KeyCode::kEnd: {
      const auto end = text_.find_last_not_of(' ');
      // On "ab   " the last non-blank is at 1, so the cursor goes to 2. On a full "abc" it would
      // be 3, clamped to 2. An all-blank field goes to 0.
      cursor_ = end == std::string::npos ? 0 : std::min(static_cast<int>(end) + 1, last());
      break;
    }
    case KeyCode::kLeft: cursor_ = std::max(cursor_ - 1, 0); break;
    case KeyCode::kRight: cursor_ = std::min(cursor_ + 1, last()); break;
    case KeyCode::kCtrlLeft: cursor_ = WordStartLeft(); break;
    case KeyCode::kCtrlRight: cursor_ = std::min(WordStartRight(), last()); break;
    case KeyCode::kIns: *insert_mode_ = !*insert_mode_; break;
    case KeyCode::kBackspace:
      if (cursor_ > 0) {
        --cursor_;
        DeleteAt(cursor_, 1);
      }
      break;
    case KeyCode::kDel: DeleteAt(cursor_, 1); break;
    // On "ab cd ef" at 0, WordStartRight is 3, so three characters go: "cd ef   ".
    case KeyCode::kCtrlT: DeleteAt(cursor_, WordStartRight() - cursor_); break;
    case KeyCode::kCtrlY: DeleteAt(cursor_, static_cast<int>(text_.size()) - cursor_); break;
    case KeyCode::kCtrlBackspace: {
      // On "ab cd ef" with the cursor at 6, start is 3, so "cd " is deleted, giving "ab ef   "
      // with the cursor at 3.
      const int start = WordStartLeft();
      DeleteAt(start, cursor_ - start);
      cursor_ = start;
      break;
    }
    case KeyCode::kCtrlU:
      // Restores the text given at construction; past_end_ was already cleared above.
      text_ = original_;
      cursor_ = 0;
      break;
    case KeyCode::kEsc:  // does nothing in the installer's reads
    case KeyCode::kAlt:  // types nothing, as on the PC
    case KeyCode::kOther: break;
  }
  return FieldExit::kStay;
}

}  // namespace installer
