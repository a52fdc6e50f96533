/*
 * Checks FieldEditor by playing key lists into fresh editors and comparing the text with the
 * cursor marked, then checks where each leaving key sends the read. Each case builds its own
 * insert flag, starting off, so an Ins in one case does not carry into the next.
 */
#include "installer/screen/answer_fields.h"

#include <gtest/gtest.h>

#include <vector>

namespace installer {
namespace {

// Builds a key that carries only a code, for keys with no character.
Key K(KeyCode code) { return Key::Of(code); }

// Plays `keys` into a field that starts as `text`; "^" in the expected text
// marks the cursor (before that position's character).
struct EditCase {
  const char* name;
  std::string text;
  std::string picture;
  std::vector<Key> keys;
  std::string expected;  // text with "^" at the cursor
};

// The cursor never passes last(), so '^' always lands before a character of the text.
std::string WithCursor(const FieldEditor& editor) {
  std::string out = editor.text();
  out.insert(static_cast<size_t>(editor.cursor()), 1, '^');
  return out;
}

TEST(FieldEditorTest, EditingKeysKeepTheTextsLength) {
  const Key a = Key::Char('a');
  const Key b = Key::Char('b');
  // "keys typed past the last position": a, b and c fill "   " and c sets past_end_ at 2, so the
  // last a and b are refused, giving "ab^c". In insert mode, End on "abc" goes to 2; x makes
  // "abx", and y is refused. In "a key that does nothing", Esc, Alt and Other keep past_end_ set,
  // so c is refused. In "9 takes digits only", a and b are refused while 4 and 2 fill positions 0
  // and 1.
  const EditCase cases[] = {
      {"typing overwrites", "hello", "", {a, b}, "ab^llo"},
      {"typing into the last position keeps the cursor there", "abc", "", {K(KeyCode::kEnd), a}, "ab^a"},
      {"keys typed past the last position are refused", "   ", "", {a, b, Key::Char('c'), a, b}, "ab^c"},
      {"in insert mode too", "abc", "", {K(KeyCode::kIns), K(KeyCode::kEnd), Key::Char('x'), Key::Char('y')}, "ab^x"},
      {"digits past the end of a 9 field are refused",
       "  ",
       "99",
       {Key::Char('1'), Key::Char('2'), Key::Char('3')},
       "1^2"},
      {"a one-character field takes one", "Y", "!", {Key::Char('n'), Key::Char('y')}, "^N"},
      {"a key that does nothing keeps the end",
       "ab",
       "",
       {a, b, K(KeyCode::kEsc), Key{KeyCode::kAlt, 'x'}, K(KeyCode::kOther), Key::Char('c')},
       "a^b"},
      {"a key that moves or edits lets typing in again",
       "ab",
       "",
       {a, b, K(KeyCode::kLeft), K(KeyCode::kRight), Key::Char('c')},
       "a^c"},
      {"Alt keys type nothing", "abc", "", {Key{KeyCode::kAlt, 'N'}, Key{KeyCode::kAlt, 0}}, "^abc"},
      {"! turns letters into capitals", "  ", "!!", {a, Key::Char('1')}, "A^1"},
      {"9 takes digits only", "    ", "9999", {a, Key::Char('4'), b, Key::Char('2')}, "42^  "},
      {"a position beyond the picture takes anything", "   ", "9", {Key::Char('1'), a}, "1a^ "},
      {"Ins switches insert mode on", "abcd", "", {K(KeyCode::kRight), K(KeyCode::kIns), Key::Char('X')}, "aX^bc"},
      {"Backspace deletes to the left",
       "abcd",
       "",
       {K(KeyCode::kRight), K(KeyCode::kRight), K(KeyCode::kBackspace)},
       "a^cd "},
      {"Backspace at the start does nothing", "abcd", "", {K(KeyCode::kBackspace)}, "^abcd"},
      {"Del deletes at the cursor", "abcd", "", {K(KeyCode::kRight), K(KeyCode::kDel)}, "a^cd "},
      {"Ctrl-Y deletes to the end", "abcd", "", {K(KeyCode::kRight), K(KeyCode::kCtrlY)}, "a^   "},
      {"Ctrl-T deletes the word to the right", "ab cd ef", "", {K(KeyCode::kCtrlT)}, "^cd ef   "},
      {"Ctrl-Backspace deletes the word to the left",
       "ab cd ef",
       "",
       {K(KeyCode::kCtrlRight), K(KeyCode::kCtrlRight), K(KeyCode::kCtrlBackspace)},
       "ab ^ef   "},
      {"Ctrl-Left and Ctrl-Right move by words",
       "ab cd ef",
       "",
       {K(KeyCode::kCtrlRight), K(KeyCode::kCtrlRight), K(KeyCode::kCtrlLeft)},
       "ab ^cd ef"},
      {"End goes after the last non-blank", "ab   ", "", {K(KeyCode::kEnd)}, "ab^   "},
      {"Home goes to the start", "abc", "", {K(KeyCode::kRight), K(KeyCode::kHome)}, "^abc"},
      {"Left and Right stay inside", "ab", "", {K(KeyCode::kLeft), K(KeyCode::kRight), K(KeyCode::kRight)}, "a^b"},
      {"Ctrl-U restores the text the field had",
       "abc",
       "",
       {Key::Char('x'), K(KeyCode::kDel), K(KeyCode::kCtrlU)},
       "^abc"},
      {"Esc does nothing", "abc", "", {K(KeyCode::kEsc)}, "^abc"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    bool insert = false;
    FieldEditor editor(c.text, c.picture, &insert);
    // Every key in these cases must keep the read in the field; KeyName labels the key that does
    // not.
    for (const auto& key : c.keys) EXPECT_EQ(editor.Apply(key), FieldExit::kStay) << KeyName(key);
    EXPECT_EQ(WithCursor(editor), c.expected);
  }
}

TEST(FieldEditorTest, KeysThatLeaveTheFieldSayWhereTo) {
  const struct {
    KeyCode code;
    FieldExit exit;
  } cases[] = {
      {KeyCode::kEnter, FieldExit::kNext},        {KeyCode::kDown, FieldExit::kNext},
      {KeyCode::kTab, FieldExit::kNext},          {KeyCode::kUp, FieldExit::kPrevious},
      {KeyCode::kShiftTab, FieldExit::kPrevious}, {KeyCode::kCtrlHome, FieldExit::kFirst},
      {KeyCode::kPgUp, FieldExit::kEndRead},      {KeyCode::kPgDn, FieldExit::kEndRead},
      {KeyCode::kCtrlW, FieldExit::kEndRead},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(KeyName(K(c.code)));
    bool insert = false;
    // A non-empty field, so the exit comes from the switch and not from the empty-field branch.
    FieldEditor editor("Y", "!", &insert);
    EXPECT_EQ(editor.Apply(K(c.code)), c.exit);
  }
}

}  // namespace
}  // namespace installer
