#pragma once
// The backends behind OpenSpeaker, one factory each, and the square-wave
// sample writer they share. Private to hostio_speakers: programs open a
// speaker through hostio/host/speakers.h.

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "hostio/host/speakers.h"
#include "hostio/speaker.h"
#include "hostio/status.h"

namespace hostio {

// The sample rate of the ALSA and WAV backends: 48 kHz holds the lengths of
// the common notes (62.5 ms, 7.8125 ms) in whole samples.
inline constexpr int kSpeakerSampleRateHz = 48000;

// Turns tones and silences into 16-bit mono samples at kSpeakerSampleRateHz.
// Lengths are counted on a running total so that rounding never drifts.
class SquareWave {
 public:
  // Appends the samples of one tone (freq_hz > 0) or silence (freq_hz 0).
  void Render(int freq_hz, std::chrono::microseconds duration, std::vector<int16_t>* samples);

 private:
  static constexpr int16_t kAmplitude = 8000;
  std::chrono::microseconds total_{0};
  int64_t samples_done_ = 0;
};

// Whether the kernel's list of input devices (the text of
// /proc/bus/input/devices) holds one that can sound a tone: the console's
// tone ioctl succeeds on any virtual terminal, speaker or not.
bool ListsToneDevice(std::string_view input_devices);

std::unique_ptr<Speaker> OpenSilentSpeaker();
Result<std::unique_ptr<Speaker>> OpenPcSpeaker();
Result<std::unique_ptr<Speaker>> OpenWavSpeaker(const std::string& path);
// quiet: keep ALSA's own diagnostics off stderr (used while "auto" looks around).
Result<std::unique_ptr<Speaker>> OpenAlsaSpeaker(const std::string& device, bool quiet);

}  // namespace hostio
