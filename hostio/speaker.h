#pragma once
// The PC speaker as the host offers it. A Speaker sounds one square-wave tone,
// or keeps silent, for a given time and returns when that time has passed.
//
// Backends (chosen by DOS_SPEAKER, see OpenSpeaker): the PC speaker through
// the input event device or the console's tone ioctl, ALSA, a WAV recording,
// and silence that keeps the same timing. Unit tests use a recording fake.
//
// Every backend keeps its own timeline on the monotonic clock: a tone or a
// silence that follows the previous one closely starts where that one ended,
// so a tune keeps its length however long each call takes to set up.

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
// backend that cannot be opened, is an error in `status`. "auto" never fails:
// it takes the PC speaker, else ALSA's default device, else silence.
std::unique_ptr<Speaker> OpenSpeaker(std::string_view setting, Status* status);

// Switches off a PC speaker tone that is sounding right now. Safe to call
// from a signal handler: the console and the input device keep a tone on
// after the program that started it has ended.
void SilenceSpeakerNow();

// The sample rate of the ALSA and WAV backends: 48 kHz holds the lengths of
// the common notes (62.5 ms, 7.8125 ms) in whole samples.
inline constexpr int kSpeakerSampleRateHz = 48000;

}  // namespace hostio
