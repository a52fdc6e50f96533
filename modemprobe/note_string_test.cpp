/*
 * Checks the note-string parser against fixed numbers: frequencies from halving the octave-6 row,
 * durations of 240 s over tempo times length with dots, whole strings turned into sounds, and
 * failures that must leave the settings and sounds unchanged. Further checks cover the dot limit
 * and settings carried from one string to the next.
 */
#include "modemprobe/note_string.h"

#include <gtest/gtest.h>

namespace modemprobe {
namespace {

using std::chrono::nanoseconds;

TEST(NoteFrequencyTest, HalvesTheOctaveSixValueAndRoundsOnTheLastBitShiftedOut) {
  struct Case {
    int octave, semitone, freq_hz;
  };
  for (const Case& c :
       {Case{4, 0, 1047}, Case{4, 2, 1175}, Case{4, 4, 1319}, Case{4, 5, 1397}, Case{4, 7, 1568}, Case{1, 2, 147},
        Case{6, 9, 7040}, Case{6, 11, 7902}, Case{5, 9, 3520}, Case{0, 0, 65}, Case{0, 9, 110}, Case{3, 1, 554}}) {
    SCOPED_TRACE(testing::Message() << "octave " << c.octave << " semitone " << c.semitone);
    EXPECT_EQ(NoteFrequencyHz({c.octave, c.semitone}), c.freq_hz);
  }
}

TEST(NoteDurationTest, LastsTwoHundredFortySecondsOverTempoTimesLength) {
  struct Case {
    int tempo, length, dots;
    int64_t ns;
  };
  // T255 L64 shows the truncation: 240e9 / 16320 is 14,705,882.35 and comes out as 14,705,882 ns.
  for (const Case& c : {Case{120, 32, 0, 62'500'000}, Case{120, 4, 0, 500'000'000}, Case{120, 1, 0, 2'000'000'000},
                        Case{60, 8, 0, 500'000'000}, Case{120, 4, 1, 750'000'000}, Case{120, 4, 2, 1'125'000'000},
                        Case{255, 64, 0, 14'705'882}}) {
    SCOPED_TRACE(testing::Message() << "T" << c.tempo << " L" << c.length << " dots " << c.dots);
    EXPECT_EQ(NoteDuration(c.tempo, {c.length, c.dots}), nanoseconds(c.ns));
  }
}

// A note under the default normal articulation: 7/8 of the length sounds and 1/8 is rest.
Sound Note(int freq_hz, int64_t length_ns) {
  return Sound{freq_hz, nanoseconds(length_ns * 7 / 8), nanoseconds(length_ns / 8)};
}

TEST(NoteStringTest, ParsesTheStringsIntoSounds) {
  struct Case {
    const char* text;
    std::vector<Sound> sounds;
  };
  // With default settings (O4, L4, T120), a quarter note lasts 500 ms and A in octave 4 comes out
  // at 1760 Hz, as in "L8T60A", where 240 s / 480 is also 500 ms.
  const std::vector<Case> cases = {
      {"O4;C32", {Note(1047, 62'500'000)}},
      {"O4;G32", {Note(1568, 62'500'000)}},
      {"O1;D4", {Note(147, 500'000'000)}},
      {"D", {Note(1175, 500'000'000)}},
      {" O 4 ; C 32 ; ", {Note(1047, 62'500'000)}},
      {"o4c32\t", {Note(1047, 62'500'000)}},
      {"O4C32D32", {Note(1047, 62'500'000), Note(1175, 62'500'000)}},
      {"L8T60A", {Note(1760, 500'000'000)}},
      {"O4C#4", {Note(1109, 500'000'000)}},
      {"O4D-4", {Note(1109, 500'000'000)}},
      {"O4C-4", {Note(988, 500'000'000)}},
      {"O4A4.", {Note(1760, 750'000'000)}},
      {"N45", {Note(831, 500'000'000)}},
      {"P4", {Sound{0, nanoseconds(0), nanoseconds(500'000'000)}}},
      {"MLA4", {Sound{1760, nanoseconds(500'000'000), nanoseconds(0)}}},
      {"MSA4", {Sound{1760, nanoseconds(375'000'000), nanoseconds(125'000'000)}}},
      {"O3>A4<<A4", {Note(1760, 500'000'000), Note(440, 500'000'000)}},
      {"MF;MB;O2", {}},
      {"", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    PlayerSettings settings;
    std::vector<Sound> sounds;
    ASSERT_TRUE(ParseNoteString(c.text, &settings, &sounds));
    EXPECT_EQ(sounds, c.sounds);
  }
}

TEST(NoteStringTest, FailsOnAnythingThatIsNoElementAndChangesNothing) {
  for (const char* text : {"4", "O4;4C", "O7", "O", "OX", "C0", "C65", "H", "O4;C32!", "L0", "T31", "T256", "P", "N85",
                           "MX", "X", "O0C-"}) {
    SCOPED_TRACE(text);
    PlayerSettings settings;
    settings.octave = 2;
    std::vector<Sound> sounds;
    // Each bad element follows the valid "O5C;", so the check proves that a note already parsed is
    // dropped and that O5 is not kept, since the octave stays 2.
    EXPECT_FALSE(ParseNoteString(std::string("O5C;") + text, &settings, &sounds));
    EXPECT_EQ(settings.octave, 2);
    EXPECT_TRUE(sounds.empty());
  }
}

TEST(NoteStringTest, TakesUpToSixteenDotsAndFailsOnMore) {
  PlayerSettings settings;
  std::vector<Sound> sounds;
  // Legato puts the whole duration in the tone, so the tone can be compared directly with
  // NoteDuration for 16 dots.
  ASSERT_TRUE(ParseNoteString("T32L1MLC" + std::string(16, '.'), &settings, &sounds));
  ASSERT_EQ(sounds.size(), 1u);
  EXPECT_EQ(sounds[0].tone, NoteDuration(32, {1, 16}));
  EXPECT_GT(sounds[0].tone, nanoseconds(0));

  // A length made of that many halves again would not fit in any clock.
  for (const std::string element : {"C", "O6B64", "P1", "N84", "C#"}) {
    // Each count above 16 must fail, whichever element carries the dots: a plain note, a sharp, a
    // pause or an N note.
    for (size_t dots : {17u, 54u, 1000u}) {
      SCOPED_TRACE(element + " and " + std::to_string(dots) + " dots");
      PlayerSettings fresh;
      sounds.clear();
      EXPECT_FALSE(ParseNoteString(element + std::string(dots, '.'), &fresh, &sounds));
      EXPECT_TRUE(sounds.empty());
    }
  }
}

TEST(NoteStringTest, KeepsTheSettingsForTheNextString) {
  PlayerSettings settings;
  std::vector<Sound> sounds;
  // T60 L8 gives 240 s / 480 = 500 ms; staccato sounds 375 ms of it at O1 D (147 Hz) and rests 125
  // ms, all from settings set by the first call.
  ASSERT_TRUE(ParseNoteString("O1;L8;T60;MS", &settings, &sounds));
  ASSERT_TRUE(ParseNoteString("D", &settings, &sounds));
  EXPECT_EQ(sounds, (std::vector<Sound>{Sound{147, nanoseconds(375'000'000), nanoseconds(125'000'000)}}));
}

}  // namespace
}  // namespace modemprobe
