/*
 * Tests SquareWave's sample counts and tone frequency, and OpenSpeaker's failures on settings it
 * rejects. The WAV failure case also checks the error code and the message.
 */
#include <gtest/gtest.h>

#include <vector>

#include "hostio/speaker.h"
#include "hostio/speaker_backends.h"

namespace hostio {
namespace {

using std::chrono::microseconds;

// Counts negative-to-positive steps in [from, to); a square wave makes one per period.
int RisingEdges(const std::vector<int16_t>& samples, size_t from, size_t to) {
  int edges = 0;
  for (size_t i = from + 1; i < to; ++i) edges += samples[i - 1] < 0 && samples[i] > 0;
  return edges;
}

TEST(SquareWaveTest, RendersEachNoteInWholeSamplesWithoutDrift) {
  SquareWave wave;
  std::vector<int16_t> samples;
  for (int i = 0; i < 8; ++i) {
    // One note is 54688 µs, 2625.024 samples. Cutting each call to whole samples would give 2625 +
    // 374 a pair, 23992 in all, not 24000.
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
  // The first 24000 samples are the half second of tone; every sample after them must be silence.
  wave.Render(0, microseconds(100000), &samples);
  // 147 Hz over half a second: 73 or 74 rising edges.
  const int edges = RisingEdges(samples, 0, 24000);
  EXPECT_GE(edges, 73);
  EXPECT_LE(edges, 74);
  for (size_t i = 24000; i < samples.size(); ++i) ASSERT_EQ(samples[i], 0) << "at " << i;
}

TEST(OpenSpeakerTest, RejectsSettingsThatNameNoBackend) {
  for (const char* setting : {"beeper", "wav:", "alsa:", "AUTO"}) {
    SCOPED_TRACE(setting);
    Status status;
    EXPECT_EQ(OpenSpeaker(setting, &status), nullptr);
    EXPECT_FALSE(status.ok());
  }
}

TEST(OpenSpeakerTest, ReportsAWavFileThatCannotBeCreated) {
  Status status;
  // Creating a file in a missing directory fails with ENOENT, and the message must name the path.
  EXPECT_EQ(OpenSpeaker("wav:/nonexistent-dir/x.wav", &status), nullptr);
  EXPECT_EQ(status.code, ENOENT);
  EXPECT_NE(status.message.find("/nonexistent-dir/x.wav"), std::string::npos);
}

}  // namespace
}  // namespace hostio
