// The PC speaker backend. Linux offers the speaker two ways: as an input
// event device that takes EV_SND/SND_TONE events (the pcspkr driver), and as
// the console's KIOCSOUND ioctl on a virtual terminal. This is the one file
// that includes the input and console headers.

#include <fcntl.h>
#include <linux/input.h>
#include <linux/kd.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "hostio/speaker_backends.h"

namespace hostio {
namespace {

// The PC's timer input clock; KIOCSOUND takes the divisor of it.
constexpr long kTimerClockHz = 1193180;

// The device of the PC speaker in use (-1: none), for SilenceSpeakerNow. It
// stays set for the speaker's whole life, so that a signal at any moment
// between switching a tone on and switching it off finds it; switching off
// a speaker that is silent does no harm.
std::atomic<int> sounding_fd{-1};
std::atomic<bool> sounding_on_console{false};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);

void SwitchOff(int fd, bool console) {
  if (console) {
    ::ioctl(fd, KIOCSOUND, 0);
    return;
  }
  input_event ev{};
  ev.type = EV_SND;
  ev.code = SND_TONE;
  ev.value = 0;
  [[maybe_unused]] const ssize_t n = ::write(fd, &ev, sizeof ev);
}

class PcSpeaker final : public Speaker {
 public:
  enum class Kind { kEventDevice, kConsole };
  PcSpeaker(int fd, Kind kind, std::string path) : fd_(fd), kind_(kind), path_(std::move(path)) {
    sounding_on_console = kind_ == Kind::kConsole;
    sounding_fd = fd_;
  }
  ~PcSpeaker() override {
    Sound(0);
    int mine = fd_;
    sounding_fd.compare_exchange_strong(mine, -1);
    ::close(fd_);
  }

  Status Tone(int freq_hz, std::chrono::microseconds duration) override {
    Status status = Sound(freq_hz);
    pacer_.Advance(duration);
    Status off = Sound(0);
    return status.ok() ? off : status;
  }
  Status Silence(std::chrono::microseconds duration) override {
    pacer_.Advance(duration);
    return Status::Ok();
  }

 private:
  Status Sound(int freq_hz) {
    if (kind_ == Kind::kEventDevice) {
      input_event ev{};
      ev.type = EV_SND;
      ev.code = SND_TONE;
      ev.value = freq_hz;
      if (::write(fd_, &ev, sizeof ev) != static_cast<ssize_t>(sizeof ev)) {
        return Status::FromErrno("speaker " + path_, errno);
      }
      return Status::Ok();
    }
    const long divisor = freq_hz > 0 ? kTimerClockHz / freq_hz : 0;
    if (::ioctl(fd_, KIOCSOUND, divisor) != 0) return Status::FromErrno("speaker " + path_, errno);
    return Status::Ok();
  }

  int fd_;
  Kind kind_;
  std::string path_;
  Pacer pacer_;
};

bool HasToneEvent(int fd) {
  unsigned long bits[(SND_MAX + 8 * sizeof(unsigned long)) / (8 * sizeof(unsigned long))] = {};
  if (::ioctl(fd, EVIOCGBIT(EV_SND, sizeof bits), bits) < 0) return false;
  const size_t word_bits = 8 * sizeof(unsigned long);
  return (bits[SND_TONE / word_bits] >> (SND_TONE % word_bits)) & 1UL;
}

std::unique_ptr<Speaker> OpenEventDevice() {
  std::vector<std::string> paths;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/dev/input", ec)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with("event")) paths.push_back(entry.path().string());
  }
  std::sort(paths.begin(), paths.end());
  for (const auto& path : paths) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) continue;
    if (HasToneEvent(fd)) return std::make_unique<PcSpeaker>(fd, PcSpeaker::Kind::kEventDevice, path);
    ::close(fd);
  }
  return nullptr;
}

std::unique_ptr<Speaker> OpenConsole() {
  for (const char* path : {"/dev/console", "/dev/tty0", "/dev/tty"}) {
    const int fd = ::open(path, O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) continue;
    // Switching the tone off is harmless and tells whether this is a console.
    if (::ioctl(fd, KIOCSOUND, 0) == 0) return std::make_unique<PcSpeaker>(fd, PcSpeaker::Kind::kConsole, path);
    ::close(fd);
  }
  return nullptr;
}

}  // namespace

void SilenceSpeakerNow() {
  const int fd = sounding_fd.load();
  if (fd >= 0) SwitchOff(fd, sounding_on_console);
}

std::unique_ptr<Speaker> OpenPcSpeaker(Status* status) {
  *status = Status::Ok();
  if (auto speaker = OpenEventDevice()) return speaker;
  if (auto speaker = OpenConsole()) return speaker;
  *status = Status::Error(ENODEV, "DOS_SPEAKER: no PC speaker (no input device with SND_TONE, no writable console)");
  return nullptr;
}

}  // namespace hostio
