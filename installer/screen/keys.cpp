#include "installer/screen/keys.h"

#include <optional>

#include "installer/screen/cp437.h"

namespace installer {
namespace {

constexpr char kEscByte = '\x1b';

// xterm's modifier parameter: 1 + (shift 1, alt 2, ctrl 4).
bool HasCtrl(int modifier) { return modifier >= 2 && ((modifier - 1) & 4) != 0; }

KeyCode WithCtrl(KeyCode code, bool ctrl) {
  if (!ctrl) return code;
  switch (code) {
    case KeyCode::kHome: return KeyCode::kCtrlHome;
    case KeyCode::kLeft: return KeyCode::kCtrlLeft;
    case KeyCode::kRight: return KeyCode::kCtrlRight;
    default: return code;
  }
}

// No key a terminal sends carries a parameter anywhere near this; a larger
// one is line noise or a hostile stream, and the sequence is ignored whole.
constexpr int kMaxCsiParameter = 65535;

// A complete control sequence ESC [ params final, as the xterm family, the
// Linux console, screen and tmux send them.
KeyCode DecodeCsi(std::string_view params, char final) {
  int first = 0;
  int modifier = 0;
  bool second = false;
  for (char c : params) {
    if (c == ';') {
      second = true;
    } else if (c >= '0' && c <= '9') {
      int& n = second ? modifier : first;
      n = n * 10 + (c - '0');
      if (n > kMaxCsiParameter) return KeyCode::kOther;
    } else {
      return KeyCode::kOther;
    }
  }
  const bool ctrl = HasCtrl(modifier);
  switch (final) {
    case 'A': return KeyCode::kUp;
    case 'B': return KeyCode::kDown;
    case 'C': return WithCtrl(KeyCode::kRight, ctrl || (first == 5 && !second));
    case 'D': return WithCtrl(KeyCode::kLeft, ctrl || (first == 5 && !second));
    case 'H': return WithCtrl(KeyCode::kHome, ctrl);
    case 'F': return KeyCode::kEnd;
    case 'Z': return KeyCode::kShiftTab;
    case '~':
    case '^':  // rxvt marks Ctrl with '^' in place of '~'
      switch (first) {
        case 1:
        case 7: return WithCtrl(KeyCode::kHome, ctrl || final == '^');
        case 2: return KeyCode::kIns;
        case 3: return KeyCode::kDel;
        case 4:
        case 8: return KeyCode::kEnd;
        case 5: return KeyCode::kPgUp;
        case 6: return KeyCode::kPgDn;
        default: return KeyCode::kOther;
      }
    default: return KeyCode::kOther;
  }
}

// ESC O x: the keypad's application mode (and rxvt's Ctrl arrows).
KeyCode DecodeSs3(char c) {
  switch (c) {
    case 'A': return KeyCode::kUp;
    case 'B': return KeyCode::kDown;
    case 'C': return KeyCode::kRight;
    case 'D': return KeyCode::kLeft;
    case 'H': return KeyCode::kHome;
    case 'F': return KeyCode::kEnd;
    case 'M': return KeyCode::kEnter;
    case 'c': return KeyCode::kCtrlRight;
    case 'd': return KeyCode::kCtrlLeft;
    default: return KeyCode::kOther;
  }
}

// DOS sends 08h for Backspace and 7Fh for Ctrl-Backspace; the terminals of
// today mostly send DEL for Backspace and BS for Ctrl-Backspace (or Ctrl-H),
// some the other way round: the terminal's erase byte tells.
std::optional<KeyCode> DecodeControl(unsigned char c, unsigned char erase) {
  if (c == 0x7F || c == 0x08) return c == erase ? KeyCode::kBackspace : KeyCode::kCtrlBackspace;
  switch (c) {
    case '\r':
    case '\n': return KeyCode::kEnter;
    case '\t': return KeyCode::kTab;
    case 0x14: return KeyCode::kCtrlT;
    case 0x15: return KeyCode::kCtrlU;
    case 0x17: return KeyCode::kCtrlW;
    case 0x19: return KeyCode::kCtrlY;
    default: break;
  }
  if (c < 0x20) return KeyCode::kOther;
  return std::nullopt;
}

int Utf8Length(unsigned char lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// One character from the front of `buf`, which starts with a byte of 80h or
// above: its length and its code page 437 byte (none for a character that
// page lacks, or for bytes that are no UTF-8 character); length 0 while
// more bytes may complete it. `lone_byte` is set when the first byte alone
// cannot begin a character here, which is how an 8-bit meta key arrives.
struct Utf8Char {
  size_t length = 0;
  std::optional<std::uint8_t> cp437;
  bool lone_byte = false;
};

Utf8Char DecodeUtf8(std::string_view buf, bool final) {
  const unsigned char first = static_cast<unsigned char>(buf[0]);
  const int length = Utf8Length(first);
  if (length == 0) return {1, std::nullopt, true};
  char32_t ch = first & (0xFF >> (length + 1));
  for (int i = 1; i < length; ++i) {
    if (static_cast<size_t>(i) == buf.size()) {
      if (!final) return {};
      return {buf.size(), std::nullopt, i == 1};
    }
    const unsigned char cont = static_cast<unsigned char>(buf[i]);
    if ((cont & 0xC0) != 0x80) return {static_cast<size_t>(i), std::nullopt, i == 1};
    ch = (ch << 6) | (cont & 0x3F);
  }
  return {static_cast<size_t>(length), UnicodeToCp437(ch), false};
}

}  // namespace

std::string KeyName(const Key& key) {
  static constexpr const char* kNames[] = {"Char",      "Enter",          "Esc",    "Tab",    "Shift-Tab", "Up",
                                           "Down",      "Left",           "Right",  "Home",   "End",       "Ctrl-Home",
                                           "Ctrl-Left", "Ctrl-Right",     "PgUp",   "PgDn",   "Ins",       "Del",
                                           "Backspace", "Ctrl-Backspace", "Ctrl-T", "Ctrl-U", "Ctrl-W",    "Ctrl-Y",
                                           "Alt",       "Other"};
  if (key.code == KeyCode::kChar) return std::string("'") + static_cast<char>(key.ch) + "'";
  if (key.code == KeyCode::kAlt && key.ch != 0) return std::string("Alt-") + static_cast<char>(key.ch);
  return kNames[static_cast<int>(key.code)];
}

KeyDecoder::KeyDecoder(std::vector<KeySequence> terminal_sequences, unsigned char erase)
    : sequences_(std::move(terminal_sequences)), erase_(erase == 0x08 ? 0x08 : 0x7F) {
  // Sequences that the structure of ESC [ and ESC O does not explain.
  sequences_.push_back({"\x1b\t", KeyCode::kShiftTab});  // the Linux console's kcbt
}

void KeyDecoder::Feed(std::string_view bytes, std::vector<Key>* keys) {
  buffer_ += bytes;
  while (!buffer_.empty() && DecodeOne(false, keys) == Match::kDone) {
  }
}

void KeyDecoder::Flush(std::vector<Key>* keys) {
  while (!buffer_.empty()) DecodeOne(true, keys);
}

// Takes one key (or one ignored sequence) from the front of buffer_. With
// `final`, no more bytes will come for what is there: a prefix is taken as is.
KeyDecoder::Match KeyDecoder::DecodeOne(bool final, std::vector<Key>* keys) {
  const std::string_view buf = buffer_;
  auto take = [&](size_t n, std::optional<KeyCode> code, std::uint8_t ch = 0) {
    if (code) keys->push_back(Key{*code, ch});
    buffer_.erase(0, n);
    return Match::kDone;
  };
  const unsigned char first = static_cast<unsigned char>(buf[0]);

  if (first == kEscByte) {
    // The terminal's own strings first: they may differ from the usual ones.
    bool longer_possible = false;
    const KeySequence* exact = nullptr;
    for (const auto& seq : sequences_) {
      if (seq.bytes.size() > buf.size() && seq.bytes.compare(0, buf.size(), buf) == 0) longer_possible = true;
      if (buf.size() >= seq.bytes.size() && buf.compare(0, seq.bytes.size(), seq.bytes) == 0 &&
          (!exact || seq.bytes.size() > exact->bytes.size())) {
        exact = &seq;
      }
    }
    if (exact && !(longer_possible && !final)) return take(exact->bytes.size(), exact->code);

    if (buf.size() == 1) return final ? take(1, KeyCode::kEsc) : Match::kNeedMore;
    if (buf[1] == '[') {
      // ESC [ parameter bytes ... final byte (40h-7Eh); the Linux console's
      // function keys ESC [ [ A .. E carry one more letter.
      size_t i = 2;
      if (buf.size() > 2 && buf[2] == '[') {
        if (buf.size() < 4) return final ? take(buf.size(), KeyCode::kOther) : Match::kNeedMore;
        return take(4, KeyCode::kOther);
      }
      while (i < buf.size() && static_cast<unsigned char>(buf[i]) >= 0x20 && static_cast<unsigned char>(buf[i]) < 0x40)
        ++i;
      if (i == buf.size()) return final ? take(buf.size(), KeyCode::kOther) : Match::kNeedMore;
      const char last = buf[i];
      if (static_cast<unsigned char>(last) < 0x40 || static_cast<unsigned char>(last) > 0x7E) {
        return take(i, KeyCode::kOther);  // broken sequence: drop it, keep what follows
      }
      return take(i + 1, DecodeCsi(buf.substr(2, i - 2), last));
    }
    if (buf[1] == 'O') {
      if (buf.size() == 2) return final ? take(2, KeyCode::kOther) : Match::kNeedMore;
      return take(3, DecodeSs3(buf[2]));
    }
    // ESC and another key in one go: the terminal sends Alt held with that
    // key so, and it is one keystroke. An Esc typed by itself arrives alone
    // and is the Esc key once the escape delay has run out; two in a row are
    // two Esc keys.
    const unsigned char next = static_cast<unsigned char>(buf[1]);
    if (next == static_cast<unsigned char>(kEscByte)) return take(1, KeyCode::kEsc);
    if (next < 0x80) return take(2, KeyCode::kAlt, next);
    const Utf8Char alt = DecodeUtf8(buf.substr(1), final);
    if (alt.length == 0) return Match::kNeedMore;
    return take(1 + alt.length, KeyCode::kAlt, alt.cp437.value_or(0));
  }

  if (const auto control = DecodeControl(first, erase_)) return take(1, control);
  if (first < 0x80) return take(1, KeyCode::kChar, first);

  const Utf8Char typed = DecodeUtf8(buf, final);
  if (typed.length == 0) return Match::kNeedMore;
  // The 8-bit meta form: Alt sets the top bit of the key's byte.
  if (typed.lone_byte) return take(1, KeyCode::kAlt, static_cast<std::uint8_t>(first & 0x7F));
  if (!typed.cp437) return take(typed.length, KeyCode::kOther);
  return take(typed.length, KeyCode::kChar, *typed.cp437);
}

}  // namespace installer
