// The tune player's note strings, on any text. A refused string changes
// neither the settings nor the sounds; an accepted one leaves the settings in
// range and appends sounds that can be played; letter case does not matter.

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "modemprobe/note_string.h"

namespace {

using modemprobe::PlayerSettings;
using modemprobe::Sound;

// Compares the four settings fields one by one; the sound lists are compared with their own ==.
bool SameSettings(const PlayerSettings& a, const PlayerSettings& b) {
  return a.octave == b.octave && a.length == b.length && a.tempo == b.tempo && a.articulation == b.articulation;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const PlayerSettings before;
  // A sound placed before parsing shows whether the parser appends to the list or replaces it.
  const Sound earlier{440, std::chrono::milliseconds(5), std::chrono::milliseconds(1)};

  PlayerSettings settings = before;
  std::vector<Sound> sounds = {earlier};
  const bool accepted = modemprobe::ParseNoteString(text, &settings, &sounds);
  // This holds whether or not the string was accepted.
  fuzz::Require(!sounds.empty() && sounds.front() == earlier, "sounds already there stay");

  // The upper-cased copy is parsed from the same defaults, so any difference in acceptance,
  // settings or sounds comes from letter case alone.
  std::string upper = text;
  std::transform(upper.begin(), upper.end(), upper.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  PlayerSettings settings_upper = before;
  std::vector<Sound> sounds_upper = {earlier};
  const bool accepted_upper = modemprobe::ParseNoteString(upper, &settings_upper, &sounds_upper);
  fuzz::Require(accepted == accepted_upper && SameSettings(settings, settings_upper) && sounds == sounds_upper,
                "letters read the same in either case");

  if (!accepted) {
    // A refused string must leave the default settings and only the one sound placed earlier.
    fuzz::Require(SameSettings(settings, before) && sounds.size() == 1, "a refused string changes nothing");
    return 0;
  }
  // The ranges are checked only on acceptance; a refused string was already held to the defaults.
  fuzz::Require(settings.octave >= 0 && settings.octave <= 6, "octave 0 to 6");
  fuzz::Require(settings.length >= 1 && settings.length <= 64, "length 1 to 64");
  fuzz::Require(settings.tempo >= 32 && settings.tempo <= 255, "tempo 32 to 255");
  // The loop covers the sound placed earlier too, so it must meet the same rules.
  for (const Sound& sound : sounds) {
    fuzz::Require(sound.freq_hz >= 0, "no negative frequency");
    fuzz::Require(sound.tone.count() >= 0 && sound.rest.count() >= 0, "no negative time");
    fuzz::Require(sound.tone.count() + sound.rest.count() > 0, "every note takes time");
    fuzz::Require(sound.freq_hz != 0 || sound.tone.count() == 0, "a pause sounds no tone");
  }
  return 0;
}
