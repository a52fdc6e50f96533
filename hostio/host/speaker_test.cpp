/*
 * Tests the square-wave renderer's sample counts and shape, the parser of the kernel's
 * input-device list, and how OpenSpeaker treats settings that name no backend, "none", and a WAV
 * path that cannot be created.
 */
#include "hostio/speaker.h"

#include <gtest/gtest.h>

#include <span>
#include <vector>

#include "hostio/host/speaker_backends.h"
#include "hostio/host/speakers.h"

namespace hostio {
namespace {

using std::chrono::microseconds;

int RisingEdges(std::span<const int16_t> samples) {
  int edges = 0;
  // An edge counts only where a negative sample is followed directly by a positive one, so the
  // zeros of a silence add none.
  for (size_t i = 1; i < samples.size(); ++i) edges += samples[i - 1] < 0 && samples[i] > 0;
  return edges;
}

TEST(SquareWaveTest, RendersEachNoteInWholeSamplesWithoutDrift) {
  SquareWave wave;
  std::vector<int16_t> samples;
  for (int i = 0; i < 8; ++i) {
    // 54688 µs is 2625.024 samples and 7812 µs is 374.976; the pair reaches 62500 µs and exactly
    // 3000 samples only because Render rounds the running total rather than each note.
    wave.Render(1047, microseconds(54688), &samples);
    wave.Render(0, microseconds(7812), &samples);
  }
  // Eight notes of 62.5 ms at 48 kHz are exactly 24000 samples.
  EXPECT_EQ(samples.size(), 24000u);
}

TEST(SquareWaveTest, HoldsTheToneFrequencyAndKeepsSilenceAtZero) {
  SquareWave wave;
  std::vector<int16_t> samples;
  wave.Render(147, microseconds(500000), &samples);
  wave.Render(0, microseconds(100000), &samples);
  // 147 Hz over half a second: 73 or 74 rising edges.
  const int edges = RisingEdges(std::span(samples).first(24000));
  EXPECT_GE(edges, 73);
  EXPECT_LE(edges, 74);
  for (size_t i = 24000; i < samples.size(); ++i) ASSERT_EQ(samples[i], 0) << "at " << i;
}

TEST(ListsToneDeviceTest, FindsOnlyADeviceWithTheToneBit) {
  constexpr const char* kKeyboard =
      "I: Bus=0011 Vendor=0001 Product=0001 Version=ab41\n"
      "N: Name=\"AT Translated Set 2 keyboard\"\n"
      "H: Handlers=sysrq kbd event0 leds \n"
      "B: EV=120013\n"
      "B: KEY=402000000 3803078f800d001 feffffdfffefffff fffffffffffffffe\n"
      "B: LED=7\n\n";
  constexpr const char* kPcSpeaker =
      "I: Bus=0010 Vendor=001f Product=0001 Version=0100\n"
      "N: Name=\"PC Speaker\"\n"
      "H: Handlers=kbd event1 \n"
      "B: PROP=0\n"
      "B: EV=40001\n"
      "B: SND=6\n\n";
  struct Case {
    std::string text;
    bool tone;
  };
  // The words after "B: SND=" are read with the most significant first, so in "0 4" the tone word
  // is 4 and in "4 0" it is 0; "SND=2" sets only the bell bit, and a KEY line is never read as
  // sound bits.
  for (const Case& c : {Case{"", false}, Case{kKeyboard, false}, Case{std::string(kKeyboard) + kPcSpeaker, true},
                        Case{"B: SND=2\n", false},  // a bell without a tone
                        Case{"B: SND=4", true}, Case{"B: SND=0 4\n", true}, Case{"B: SND=4 0\n", false},
                        Case{"B: EV=40001\nB: KEY=4\n", false}}) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ListsToneDevice(c.text), c.tone);
  }
}

// What "auto" falls back to when it finds no device is for "auto" alone: a
// setting that is wrong stays an error whatever the caller's fallback.
TEST(OpenSpeakerTest, RejectsSettingsThatNameNoBackend) {
  for (NoSpeakerFound not_found : {NoSpeakerFound::kSilence, NoSpeakerFound::kNothing}) {
    // "AUTO" fails because the match is case-sensitive, and "wav:" and "alsa:" fail because they
    // name no path or device.
    for (const char* setting : {"beeper", "wav:", "alsa:", "AUTO"}) {
      SCOPED_TRACE(setting);
      const Result<std::unique_ptr<Speaker>> speaker = OpenSpeaker(setting, not_found);
      EXPECT_FALSE(speaker.ok());
    }
  }
}

TEST(OpenSpeakerTest, NoneKeepsSilenceWhateverTheFallback) {
  for (NoSpeakerFound not_found : {NoSpeakerFound::kSilence, NoSpeakerFound::kNothing}) {
    Result<std::unique_ptr<Speaker>> speaker = OpenSpeaker("none", not_found);
    ASSERT_TRUE(speaker.ok());
    ASSERT_NE(*speaker, nullptr);
    // The silent speaker still answers a tone with success.
    EXPECT_TRUE((*speaker)->Tone(440, microseconds(1000)).ok());
  }
}

TEST(OpenSpeakerTest, ReportsAWavFileThatCannotBeCreated) {
  const Result<std::unique_ptr<Speaker>> speaker = OpenSpeaker("wav:/nonexistent-dir/x.wav", NoSpeakerFound::kSilence);
  ASSERT_FALSE(speaker.ok());
  // fopen's errno passes through, and the message names the path.
  EXPECT_EQ(speaker.status().code, ENOENT);
  EXPECT_NE(speaker.status().message.find("/nonexistent-dir/x.wav"), std::string::npos);
}

}  // namespace
}  // namespace hostio
