#pragma once
// The keys that the installer's read and alert know, and the decoder that
// turns the bytes a terminal sends into them. The decoder is pure: the
// terminal backend feeds it what it reads and tells it when the escape delay
// has run out.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace installer {

enum class KeyCode {
  kChar,  // a typed character: Key::ch holds its code page 437 byte
  kEnter,
  kEsc,
  kTab,
  kShiftTab,
  kUp,
  kDown,
  kLeft,
  kRight,
  kHome,
  kEnd,
  kCtrlHome,
  kCtrlLeft,
  kCtrlRight,
  kPgUp,
  kPgDn,
  kIns,
  kDel,
  kBackspace,
  kCtrlBackspace,
  kCtrlT,
  kCtrlU,
  kCtrlW,
  kCtrlY,
  kAlt,    // Alt held with a key: Key::ch holds that key's character (0 when it has none)
  kOther,  // anything else the terminal sent: the read and the alert ignore it
};

struct Key {
  KeyCode code = KeyCode::kOther;
  std::uint8_t ch = 0;  // for kChar and kAlt only

  static Key Char(char c) { return {KeyCode::kChar, static_cast<std::uint8_t>(c)}; }
  static Key Of(KeyCode code) { return {code, 0}; }
  bool operator==(const Key&) const = default;
};

// A readable name for test messages: "Enter", "'y'", "Ctrl-Left", "Alt-x".
std::string KeyName(const Key& key);

// A byte sequence that the terminal's description names for a key (the
// terminfo strings khome, kend, kcbt, kHOM5, kLFT5, ...). The decoder knows
// the sequences of the common terminals already; these come on top.
struct KeySequence {
  std::string bytes;
  KeyCode code;
};

class KeyDecoder {
 public:
  // `erase` is the byte the terminal's Backspace sends (its VERASE): DEL on
  // most terminals, BS on some; the other of the two is Ctrl-Backspace.
  explicit KeyDecoder(std::vector<KeySequence> terminal_sequences = {}, unsigned char erase = 0x7F);

  // Decodes `bytes`, appending complete keys to `keys`. An incomplete escape
  // sequence or UTF-8 character is kept for the next call. ESC and a
  // character (Alt held, where the terminal's meta key sends escape), or a
  // byte that is no part of a UTF-8 character (the 8-bit meta form), is one
  // Alt key.
  void Feed(std::string_view bytes, std::vector<Key>* keys);
  // True while bytes wait for the rest of a sequence.
  bool pending() const { return !buffer_.empty(); }
  // The escape delay ran out: what waits is taken as it stands (a lone ESC is
  // the Esc key).
  void Flush(std::vector<Key>* keys);

 private:
  enum class Match { kNeedMore, kDone };
  Match DecodeOne(bool final, std::vector<Key>* keys);

  std::vector<KeySequence> sequences_;
  unsigned char erase_;
  std::string buffer_;
};

}  // namespace installer
