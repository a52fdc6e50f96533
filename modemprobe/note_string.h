#pragma once
// The note-string language of the tune player, parsed into sounds. Pure: the
// player settings go in, the sounds and the changed settings come out.
//
// Elements: "O" and a digit 0 to 6; a note letter A to G with an optional
// sharp ("#", "+") or flat ("-"), length 1 to 64 and up to 16 dots; "N" and
// a note number 0 to 84; "P" and a length (a pause); "L" and a default
// length; "T" and a tempo 32 to 255; "<" and ">" (octave down, up); "MN",
// "ML", "MS" (normal 7/8, legato, staccato 3/4); "MF", "MB" (foreground; the
// player always plays in the foreground); ";" after any element; blanks.

#include <chrono>
#include <string_view>
#include <vector>

namespace modemprobe {

enum class Articulation { kNormal, kLegato, kStaccato };

struct PlayerSettings {
  int octave = 4;
  int length = 4;   // the default note length, as a fraction of a whole note
  int tempo = 120;  // quarter notes per minute
  Articulation articulation = Articulation::kNormal;
};

// One note: the tone sounds for tone_ns, then silence follows for rest_ns.
// A pause has freq_hz 0 and all its time in rest_ns.
struct Sound {
  int freq_hz = 0;
  std::chrono::nanoseconds tone{0};
  std::chrono::nanoseconds rest{0};
  bool operator==(const Sound&) const = default;
};

// A note's place in the scale: semitone 0 (C) to 11 (B) in octave 0 to 6.
struct Pitch {
  int octave = 4;
  int semitone = 0;
};

// How long a note is written: length 1 to 64 (a fraction of a whole note)
// and its dots.
struct NoteLength {
  int length = 4;
  int dots = 0;
};

// The octave-6 value of the semitone halved (6 - octave) times in integers,
// plus 1 when the last bit shifted out was 1.
int NoteFrequencyHz(Pitch pitch);

// 240 / (tempo × length) seconds, each dot adding half of the previous part.
std::chrono::nanoseconds NoteDuration(int tempo, NoteLength note);

// Parses the whole string. On success appends its sounds and updates
// *settings; on failure (a character that is no element, a value out of
// range) returns false and changes neither.
bool ParseNoteString(std::string_view text, PlayerSettings* settings, std::vector<Sound>* sounds);

}  // namespace modemprobe
