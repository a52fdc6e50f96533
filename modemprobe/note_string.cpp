/*
 * Turns a note string into Sound values. A Reader walks the text, skipping blanks and upper-casing
 * letters, and ParseNoteString dispatches on each element letter, reading numbers and dots through
 * the Reader. NoteFrequencyHz gives a note's pitch and NoteDuration its length, and MakeNote
 * splits that length into tone and rest by the articulation. Settings and sounds are built on
 * copies and written back only when the whole string parses.
 */
#include "modemprobe/note_string.h"

#include <array>
#include <cctype>
#include <optional>

namespace modemprobe {
namespace {

// Indexed by semitone 0 to 11; NoteFrequencyHz derives every lower octave from this one row, so no
// other table is kept.
constexpr std::array<int, 12> kOctave6Hz = {4186, 4435, 4699, 4978, 5274, 5588, 5920, 6272, 6645, 7040, 7459, 7902};
constexpr int kMaxOctave = 6;
// Each dot makes a note half as long again: 16 dots already make the longest
// note (L1 at T32) last 80 minutes, and more would carry its length past any
// clock's range.
constexpr int kMaxDots = 16;

class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  void SkipBlanks() {
    while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t')) ++pos_;
  }
  bool AtEnd() {
    SkipBlanks();
    return pos_ >= text_.size();
  }
  // Only called after AtEnd returned false, and AtEnd has already skipped blanks, so pos_ points
  // at a real character.
  char Next() { return static_cast<char>(std::toupper(static_cast<unsigned char>(text_[pos_++]))); }
  bool Accept(char c) {
    SkipBlanks();
    if (pos_ < text_.size() && std::toupper(static_cast<unsigned char>(text_[pos_])) == c) {
      ++pos_;
      return true;
    }
    return false;
  }
  // A number if digits follow; nothing if none do.
  std::optional<long> Number() {
    SkipBlanks();
    if (pos_ >= text_.size() || !std::isdigit(static_cast<unsigned char>(text_[pos_]))) return std::nullopt;
    long value = 0;
    while (pos_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[pos_]))) {
      // The clamp keeps a long run of digits from overflowing; a clamped value is above every
      // range the parser takes, so it is still rejected.
      value = std::min(value * 10 + (text_[pos_] - '0'), 100000L);
      ++pos_;
    }
    return value;
  }
  // The dots after a note, or nothing when there are more than kMaxDots.
  std::optional<int> Dots() {
    int dots = 0;
    // Accept skips blanks first, so dots separated by blanks still count.
    while (Accept('.')) {
      if (++dots > kMaxDots) return std::nullopt;
    }
    return dots;
  }

 private:
  std::string_view text_;
  size_t pos_ = 0;
};

bool InRange(const std::optional<long>& value, long min, long max) { return value && *value >= min && *value <= max; }

Sound MakeNote(const PlayerSettings& s, int freq_hz, NoteLength note) {
  const auto duration = NoteDuration(s.tempo, note);
  std::chrono::nanoseconds tone = duration;
  // Normal articulation sounds 7/8 of the duration, staccato 3/4 and legato all of it; 500 ms at
  // normal gives a 437.5 ms tone and a 62.5 ms rest.
  if (s.articulation == Articulation::kNormal) tone = duration * 7 / 8;
  if (s.articulation == Articulation::kStaccato) tone = duration * 3 / 4;
  // A pause puts its whole duration into the rest.
  if (freq_hz == 0) tone = std::chrono::nanoseconds(0);
  return Sound{freq_hz, tone, duration - tone};
}

}  // namespace

int NoteFrequencyHz(Pitch pitch) {
  const int value = kOctave6Hz[static_cast<size_t>(pitch.semitone)];
  const int shift = kMaxOctave - pitch.octave;
  // For octave 4, semitone 0: shift is 2, 4186 >> 2 is 1046, and the last bit shifted out (2093 &
  // 1) is 1, giving 1047. A sharp on B in octave 6 gives octave 7 and a negative shift, which
  // doubles the value instead.
  if (shift <= 0) return value << -shift;
  return (value >> shift) + ((value >> (shift - 1)) & 1);
}

std::chrono::nanoseconds NoteDuration(int tempo, NoteLength note) {
  // 240 s / (tempo × length), then × 3/2 per dot.
  int64_t ns = 240'000'000'000LL / (static_cast<int64_t>(tempo) * note.length);
  // Each dot multiplies the running total by 3/2 in integers: 500 ms becomes 750 ms with one dot
  // and 1125 ms with two.
  for (int i = 0; i < note.dots; ++i) ns = ns * 3 / 2;
  return std::chrono::nanoseconds(ns);
}

bool ParseNoteString(std::string_view text, PlayerSettings* settings, std::vector<Sound>* sounds) {
  // Working on copies is what leaves *settings and *sounds untouched when a later element fails.
  PlayerSettings s = *settings;
  std::vector<Sound> out;
  Reader in(text);
  static constexpr std::string_view kLetters = "CDEFGAB";
  static constexpr std::array<int, 7> kSemitones = {0, 2, 4, 5, 7, 9, 11};
  while (!in.AtEnd()) {
    const char c = in.Next();
    if (c == ';') continue;
    if (const size_t letter = kLetters.find(c); letter != std::string_view::npos) {
      int semitone = kSemitones[letter];
      int octave = s.octave;
      // Only one accidental is read; if a '#' or '+' is found, no '-' is looked for.
      if (in.Accept('#') || in.Accept('+')) ++semitone;
      else if (in.Accept('-')) --semitone;
      // A flat on C or a sharp on B moves to the neighbouring octave; a flat on C in octave 0
      // reaches octave -1 and fails.
      if (semitone < 0) semitone += 12, --octave;
      if (semitone > 11) semitone -= 12, ++octave;
      if (octave < 0) return false;
      int length = s.length;
      if (const auto n = in.Number()) {
        if (!InRange(n, 1, 64)) return false;
        length = static_cast<int>(*n);
      }
      const auto dots = in.Dots();
      if (!dots) return false;
      out.push_back(MakeNote(s, NoteFrequencyHz({.octave = octave, .semitone = semitone}), {length, *dots}));
    } else if (c == 'O') {
      const auto n = in.Number();
      if (!InRange(n, 0, kMaxOctave)) return false;
      s.octave = static_cast<int>(*n);
    } else if (c == 'L') {
      const auto n = in.Number();
      if (!InRange(n, 1, 64)) return false;
      s.length = static_cast<int>(*n);
    } else if (c == 'T') {
      const auto n = in.Number();
      if (!InRange(n, 32, 255)) return false;
      s.tempo = static_cast<int>(*n);
    } else if (c == 'P') {
      const auto n = in.Number();
      if (!InRange(n, 1, 64)) return false;
      const auto dots = in.Dots();
      if (!dots) return false;
      out.push_back(MakeNote(s, 0, {static_cast<int>(*n), *dots}));
    } else if (c == 'N') {
      const auto n = in.Number();
      if (!InRange(n, 0, 84)) return false;
      const int number = static_cast<int>(*n);
      // N1 to N84 count semitones up from C in octave 0. N45 gives 44 / 12 = octave 3 and 44 % 12
      // = semitone 8, which is 831 Hz. N0 is a pause of the default length.
      const int freq_hz =
          number == 0 ? 0 : NoteFrequencyHz({.octave = (number - 1) / 12, .semitone = (number - 1) % 12});
      const auto dots = in.Dots();
      if (!dots) return false;
      out.push_back(MakeNote(s, freq_hz, {s.length, *dots}));
    } else if (c == '>') {
      // '>' and '<' stop at octaves 6 and 0 instead of failing.
      s.octave = std::min(s.octave + 1, kMaxOctave);
    } else if (c == '<') {
      s.octave = std::max(s.octave - 1, 0);
    } else if (c == 'M') {
      if (in.Accept('N')) s.articulation = Articulation::kNormal;
      else if (in.Accept('L')) s.articulation = Articulation::kLegato;
      else if (in.Accept('S')) s.articulation = Articulation::kStaccato;
      else if (!in.Accept('F') && !in.Accept('B')) return false;
    } else {
      return false;
    }
  }
  *settings = s;
  // Appends, so sounds from earlier calls stay in front.
  sounds->insert(sounds->end(), out.begin(), out.end());
  return true;
}

}  // namespace modemprobe
