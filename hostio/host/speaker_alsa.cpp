// The ALSA backend: the square wave as 16-bit mono samples on a playback
// device. This is the one file that includes ALSA.

#include <alsa/asoundlib.h>

#include <algorithm>
#include <cerrno>
#include <thread>
#include <vector>

#include "hostio/host/speaker_backends.h"

namespace hostio {
namespace {

// Room for about a tenth of a second in the device's buffer.
constexpr unsigned kLatencyUs = 100000;
// A call returns when no more than this is left to play: play is in the
// foreground, but the next call must find the device still busy, or every
// note boundary would be an underrun.
constexpr snd_pcm_sframes_t kLeadFrames = kSpeakerSampleRateHz / 500;  // 2 ms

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
    // The stream would start only once its buffer is full, which a short
    // tune never fills.
    if (snd_pcm_state(pcm_) == SND_PCM_STATE_PREPARED) snd_pcm_start(pcm_);
    // Devices without a clock of their own (the null and file plugins)
    // take the samples at once; the timeline keeps the note's length.
    pacer_.Advance(duration);
    WaitUntilPlayed();
    return Status::Ok();
  }

  // Waits while the device still holds more than kLeadFrames of what it was
  // given. A device that stops taking samples is not waited for longer than
  // its whole buffer could last.
  void WaitUntilPlayed() {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::microseconds(2 * kLatencyUs);
    for (;;) {
      snd_pcm_sframes_t queued = 0;
      if (snd_pcm_state(pcm_) != SND_PCM_STATE_RUNNING || snd_pcm_delay(pcm_, &queued) != 0) return;
      if (queued <= kLeadFrames) return;
      const auto now = std::chrono::steady_clock::now();
      if (now >= give_up) return;
      const auto left = std::chrono::microseconds((queued - kLeadFrames) * 1000000 / kSpeakerSampleRateHz);
      std::this_thread::sleep_until(std::min(now + left, give_up));
    }
  }

  snd_pcm_t* pcm_;
  std::string device_;
  SquareWave wave_;
  std::vector<int16_t> samples_;
  Pacer pacer_;
};

}  // namespace

Result<std::unique_ptr<Speaker>> OpenAlsaSpeaker(const std::string& device, bool quiet) {
  if (quiet) snd_lib_error_set_handler(QuietHandler);
  snd_pcm_t* pcm = nullptr;
  // A device that another program holds answers at once instead of keeping
  // the run waiting before its banner; writes then block as pacing needs.
  int rc = snd_pcm_open(&pcm, device.c_str(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
  if (rc == 0) {
    rc = snd_pcm_nonblock(pcm, 0);
    if (rc != 0) snd_pcm_close(pcm);
  }
  if (rc == 0) {
    rc = snd_pcm_set_params(pcm, SND_PCM_FORMAT_S16, SND_PCM_ACCESS_RW_INTERLEAVED, 1, kSpeakerSampleRateHz,
                            /*soft_resample=*/1, kLatencyUs);
    if (rc != 0) snd_pcm_close(pcm);
  }
  if (quiet) snd_lib_error_set_handler(nullptr);
  if (rc != 0) {
    return Status::Error(-rc, "DOS_SPEAKER: ALSA device " + device + ": " + snd_strerror(rc));
  }
  return std::unique_ptr<Speaker>(std::make_unique<AlsaSpeaker>(pcm, device));
}

}  // namespace hostio
