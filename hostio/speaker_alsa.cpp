// The ALSA backend: the square wave as 16-bit mono samples on a playback
// device. This is the one file that includes ALSA.

#include <alsa/asoundlib.h>

#include <cerrno>
#include <vector>

#include "hostio/speaker_backends.h"

namespace hostio {
namespace {

// Room for about a tenth of a second in the device's buffer: short enough
// that a call returns close to the moment its sound is heard.
constexpr unsigned kLatencyUs = 100000;

void QuietHandler(const char*, int, const char*, int, const char*, ...) {}

class AlsaSpeaker final : public Speaker {
 public:
  AlsaSpeaker(snd_pcm_t* pcm, std::string device) : pcm_(pcm), device_(std::move(device)) {}
  ~AlsaSpeaker() override {
    snd_pcm_drain(pcm_);
    snd_pcm_close(pcm_);
  }

  Status Tone(int freq_hz, std::chrono::microseconds duration) override { return Play(freq_hz, duration); }
  Status Silence(std::chrono::microseconds duration) override { return Play(0, duration); }

 private:
  Status Play(int freq_hz, std::chrono::microseconds duration) {
    samples_.clear();
    wave_.Render(freq_hz, duration, &samples_);
    size_t done = 0;
    while (done < samples_.size()) {
      snd_pcm_sframes_t n = snd_pcm_writei(pcm_, samples_.data() + done, samples_.size() - done);
      if (n < 0) n = snd_pcm_recover(pcm_, static_cast<int>(n), /*silent=*/1);
      if (n < 0) {
        return Status::Error(EIO, "ALSA " + device_ + ": " + snd_strerror(static_cast<int>(n)));
      }
      done += static_cast<size_t>(n);
    }
    // Devices without a clock of their own (the null and file plugins)
    // take the samples at once; the timeline keeps the note's length.
    pacer_.Advance(duration);
    return Status::Ok();
  }

  snd_pcm_t* pcm_;
  std::string device_;
  SquareWave wave_;
  std::vector<int16_t> samples_;
  Pacer pacer_;
};

}  // namespace

std::unique_ptr<Speaker> OpenAlsaSpeaker(const std::string& device, bool quiet, Status* status) {
  if (quiet) snd_lib_error_set_handler(QuietHandler);
  snd_pcm_t* pcm = nullptr;
  int rc = snd_pcm_open(&pcm, device.c_str(), SND_PCM_STREAM_PLAYBACK, 0);
  if (rc == 0) {
    rc = snd_pcm_set_params(pcm, SND_PCM_FORMAT_S16, SND_PCM_ACCESS_RW_INTERLEAVED, 1, kSpeakerSampleRateHz,
                            /*soft_resample=*/1, kLatencyUs);
    if (rc != 0) snd_pcm_close(pcm);
  }
  if (quiet) snd_lib_error_set_handler(nullptr);
  if (rc != 0) {
    *status = Status::Error(-rc, "DOS_SPEAKER: ALSA device " + device + ": " + snd_strerror(rc));
    return nullptr;
  }
  *status = Status::Ok();
  return std::make_unique<AlsaSpeaker>(pcm, device);
}

}  // namespace hostio
