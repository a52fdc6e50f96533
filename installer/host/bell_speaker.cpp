/*
 * Plays every tone as one terminal bell, then sleeps the whole duration, ignoring the frequency.
 */
#include "installer/host/bell_speaker.h"

#include <thread>

namespace installer {

hostio::Status BellSpeaker::Tone(int /*freq_hz*/, std::chrono::microseconds duration) {
  terminal_.Beep();
  return Silence(duration);
}

hostio::Status BellSpeaker::Silence(std::chrono::microseconds duration) {
  std::this_thread::sleep_for(duration);
  return hostio::Status::Ok();
}

}  // namespace installer
