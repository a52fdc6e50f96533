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
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "hostio/host/speaker_backends.h"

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

bool KernelListsToneDevice() {
  std::ifstream file("/proc/bus/input/devices");
  std::stringstream text;
  text << file.rdbuf();
  return ListsToneDevice(text.str());
}

// The console's tone, on a machine whose speaker is there but whose event
// device cannot be opened. /dev/console may be a serial console: a device
// counts only when it answers the keyboard-type query that only virtual
// terminals know, which reads and changes nothing.
std::unique_ptr<Speaker> OpenConsole() {
  if (!KernelListsToneDevice()) return nullptr;
  for (const char* path : {"/dev/tty0", "/dev/console", "/dev/tty"}) {
    const int fd = ::open(path, O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) continue;
    char keyboard_type = 0;
    if (::ioctl(fd, KDGKBTYPE, &keyboard_type) == 0) {
      return std::make_unique<PcSpeaker>(fd, PcSpeaker::Kind::kConsole, path);
    }
    ::close(fd);
  }
  return nullptr;
}

}  // namespace

bool ListsToneDevice(std::string_view input_devices) {
  constexpr std::string_view kSoundBits = "B: SND=";
  constexpr size_t kWordBits = 8 * sizeof(unsigned long);
  size_t at = 0;
  while (at < input_devices.size()) {
    size_t end = input_devices.find('\n', at);
    if (end == std::string_view::npos) end = input_devices.size();
    std::string_view line = input_devices.substr(at, end - at);
    at = end + 1;
    if (!line.starts_with(kSoundBits)) continue;
    // A bitmap of hexadecimal words, the most significant first.
    std::vector<std::string> words;
    std::istringstream in{std::string(line.substr(kSoundBits.size()))};
    for (std::string word; in >> word;) words.push_back(word);
    const size_t index = SND_TONE / kWordBits;
    if (index >= words.size()) continue;
    const unsigned long bits = std::strtoul(words[words.size() - 1 - index].c_str(), nullptr, 16);
    if ((bits >> (SND_TONE % kWordBits)) & 1UL) return true;
  }
  return false;
}

void SilenceSpeakerNow() {
  const int fd = sounding_fd.load();
  if (fd >= 0) SwitchOff(fd, sounding_on_console);
}

Result<std::unique_ptr<Speaker>> OpenPcSpeaker() {
  if (auto speaker = OpenEventDevice()) return speaker;
  if (auto speaker = OpenConsole()) return speaker;
  return Status::Error(
      ENODEV, "DOS_SPEAKER: no PC speaker (no input device with SND_TONE that can be opened, no virtual console)");
}

}  // namespace hostio
