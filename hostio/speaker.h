#pragma once
// The PC speaker as the host offers it. A Speaker sounds one square-wave tone,
// or keeps silent, for a given time and returns when that time has passed.
//
// Backends (chosen by DOS_SPEAKER, see OpenSpeaker): the PC speaker through
// the input event device or the console's tone ioctl, ALSA, a WAV recording,
// and silence that keeps the same timing. Unit tests use a recording fake.

#include <chrono>
#include <memory>
#include <string>
#include <string_view>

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

// Opens the backend that `setting` names: "auto" (or empty), "pcspkr", "alsa",
// "alsa:DEVICE", "wav:PATH", "none". A setting that names no backend, or a
// backend that cannot be opened, is an error in `status`.
std::unique_ptr<Speaker> OpenSpeaker(std::string_view setting, Status* status);

}  // namespace hostio
