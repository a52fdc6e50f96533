/*
 * Renders square-wave samples for the backends and turns a DOS_SPEAKER setting into a speaker,
 * where "auto" tries the PC speaker, then ALSA's default device, then the caller's choice of
 * silence or nothing.
 */
#include "hostio/host/speakers.h"

#include <cerrno>
#include <cmath>
#include <string>

#include "hostio/host/speaker_backends.h"

namespace hostio {

void SquareWave::Render(int freq_hz, std::chrono::microseconds duration, std::vector<int16_t>* samples) {
  total_ += duration;
  // The end sample is the running total rounded to the nearest sample: after 54688 µs it is 2625,
  // and after 7812 µs more (62500 µs) it is 3000, so the silence gets 375.
  const int64_t end = (static_cast<int64_t>(total_.count()) * kSpeakerSampleRateHz + 500000) / 1000000;
  const int64_t count = end - samples_done_;
  samples_done_ = end;
  samples->reserve(samples->size() + static_cast<size_t>(count));
  for (int64_t i = 0; i < count; ++i) {
    if (freq_hz <= 0) {
      samples->push_back(0);
      continue;
    }
    // The phase restarts with each tone, as the speaker gate does.
    const double cycles = static_cast<double>(i) * freq_hz / kSpeakerSampleRateHz;
    samples->push_back(cycles - std::floor(cycles) < 0.5 ? kAmplitude : static_cast<int16_t>(-kAmplitude));
  }
}

namespace {

// Keeps the timing of every tone without sounding it.
class SilentSpeaker final : public Speaker {
 public:
  Status Tone(int /*freq_hz*/, std::chrono::microseconds duration) override { return Silence(duration); }
  Status Silence(std::chrono::microseconds duration) override {
    pacer_.Advance(duration);
    return Status::Ok();
  }

 private:
  Pacer pacer_;
};

}  // namespace

std::unique_ptr<Speaker> OpenSilentSpeaker() { return std::make_unique<SilentSpeaker>(); }

Result<std::unique_ptr<Speaker>> OpenSpeaker(std::string_view setting, NoSpeakerFound not_found) {
  if (setting.empty() || setting == "auto") {
    if (auto speaker = OpenPcSpeaker(); speaker.ok()) return speaker;
    if (auto speaker = OpenAlsaSpeaker("default", /*quiet=*/true); speaker.ok()) return speaker;
    // With kNothing this returns success holding nullptr, not an error.
    return not_found == NoSpeakerFound::kSilence ? OpenSilentSpeaker() : nullptr;
  }
  if (setting == "none") return OpenSilentSpeaker();
  if (setting == "pcspkr") return OpenPcSpeaker();
  if (setting == "alsa") return OpenAlsaSpeaker("default", /*quiet=*/false);
  // The size check sends a bare "alsa:" on to the unknown-setting error.
  if (setting.starts_with("alsa:") && setting.size() > 5) {
    return OpenAlsaSpeaker(std::string(setting.substr(5)), /*quiet=*/false);
  }
  if (setting.starts_with("wav:") && setting.size() > 4) return OpenWavSpeaker(std::string(setting.substr(4)));
  return Status::Error(EINVAL, "DOS_SPEAKER: unknown setting '" + std::string(setting) + "'");
}

}  // namespace hostio
