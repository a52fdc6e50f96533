#pragma once
// The PC speaker as the host offers it. A Speaker sounds one square-wave tone,
// or keeps silent, for a given time and returns when that time has passed.
//
// The backends (hostio/host/speakers.h opens the one DOS_SPEAKER names) are the PC
// speaker, ALSA, a WAV recording and silence; BLSETUP adds the terminal's
// bell. Unit tests use a recording fake.
//
// Every backend keeps its own timeline on the monotonic clock (a Pacer): a
// tone or a silence that follows the previous one closely starts where that
// one ended, so a tune keeps its length however long each call takes to set up.

#include <chrono>

#include "hostio/status.h"

namespace hostio {

class Speaker {
 public:
  virtual ~Speaker() = default;
  // Sounds freq_hz for duration, then returns.
  virtual Status Tone(int freq_hz, std::chrono::microseconds duration) = 0;
  // Keeps silent for duration, then returns.
  virtual Status Silence(std::chrono::microseconds duration) = 0;
};

// Sleeps each call until its end on one timeline, so that the small lateness
// of every wake-up does not add up over a tune. A call that comes more than
// kCatchUp after the previous one ended starts a new timeline: idle time
// between tunes, or a long stall of the host, is not made up by cutting the
// next note short.
class Pacer {
 public:
  void Advance(std::chrono::microseconds duration);

 private:
  static constexpr std::chrono::milliseconds kCatchUp{2};
  std::chrono::steady_clock::time_point next_{};
  bool started_ = false;
};

}  // namespace hostio
