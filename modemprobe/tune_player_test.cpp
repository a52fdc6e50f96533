/*
 * Tests TunePlayer against a speaker that records each Tone and Silence call and can fail one
 * chosen call. The tests check how sounds are cut into whole microseconds, that settings carry
 * over between Play calls, and what happens on a bad string or a failed speaker.
 */
#include "modemprobe/tune_player.h"

#include <gtest/gtest.h>

#include <vector>

namespace modemprobe {
namespace {

using std::chrono::microseconds;

// Records what the player asks of the speaker; fails the call numbered fail_at.
class RecordingSpeaker final : public hostio::Speaker {
 public:
  struct Call {
    int freq_hz;  // 0 for silence
    microseconds duration;
    bool operator==(const Call&) const = default;
  };
  hostio::Status Tone(int freq_hz, microseconds duration) override { return Record({freq_hz, duration}); }
  hostio::Status Silence(microseconds duration) override { return Record({0, duration}); }

  std::vector<Call> calls;
  int fail_at = -1;

 private:
  // The call is recorded even when it fails, so calls.size() - 1 is its index: with fail_at 0 only
  // the very first call fails.
  hostio::Status Record(Call call) {
    calls.push_back(call);
    if (static_cast<int>(calls.size()) - 1 == fail_at) return hostio::Status::Error(EIO, "speaker gone");
    return hostio::Status::Ok();
  }
};

// The running total within a call rounds the 7/8 tone part, 54687.5, up to 54688 us. The total
// then reaches 62500, so the rest gets 62500 - 54688 = 7812 us. In the second call the total
// starts from zero again.
TEST(TunePlayerTest, PlaysSevenEighthsToneThenOneEighthSilenceInWholeMicroseconds) {
  RecordingSpeaker speaker;
  TunePlayer player(speaker);
  ASSERT_TRUE(player.Play("O4;C32").ok());
  ASSERT_TRUE(player.Play("O1;D4").ok());
  const std::vector<RecordingSpeaker::Call> expected = {
      {1047, microseconds(54688)}, {0, microseconds(7812)}, {147, microseconds(437500)}, {0, microseconds(62500)}};
  EXPECT_EQ(speaker.calls, expected);
}

// Octave 1 set by the first call still applies in the second call, which gives D at 147 Hz rather
// than at octave 4.
TEST(TunePlayerTest, KeepsItsSettingsBetweenCalls) {
  RecordingSpeaker speaker;
  TunePlayer player(speaker);
  ASSERT_TRUE(player.Play("O1").ok());
  ASSERT_TRUE(player.Play("D4").ok());
  ASSERT_FALSE(speaker.calls.empty());
  EXPECT_EQ(speaker.calls[0].freq_hz, 147);
}

// The trailing ";4" makes the whole string fail before any sound. The later "C32" still plays at
// 1047 Hz, the octave 4 frequency.
TEST(TunePlayerTest, FailsABadStringWithoutSoundAndStaysReady) {
  RecordingSpeaker speaker;
  TunePlayer player(speaker);
  EXPECT_EQ(player.Play("O4;C32;4").code, EINVAL);
  EXPECT_TRUE(speaker.calls.empty());
  ASSERT_TRUE(player.Play("C32").ok());
  EXPECT_EQ(speaker.calls.front().freq_hz, 1047);
}

// Only the first recorded call fails. The second Play gets call indexes 1 and 2 and succeeds.
TEST(TunePlayerTest, FailsWhenTheSpeakerFails) {
  RecordingSpeaker speaker;
  speaker.fail_at = 0;
  TunePlayer player(speaker);
  EXPECT_FALSE(player.Play("O4;C32").ok());
  EXPECT_TRUE(player.Play("O4;C32").ok());
}

}  // namespace
}  // namespace modemprobe
