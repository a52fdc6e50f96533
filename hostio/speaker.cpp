#include "hostio/speaker.h"

#include <cerrno>
#include <thread>

namespace hostio {
namespace {

// Keeps the timing of every tone without sounding it.
class SilentSpeaker final : public Speaker {
 public:
  Status Tone(int /*freq_hz*/, std::chrono::microseconds duration) override { return Silence(duration); }
  Status Silence(std::chrono::microseconds duration) override {
    std::this_thread::sleep_for(duration);
    return Status::Ok();
  }
};

}  // namespace

std::unique_ptr<Speaker> OpenSpeaker(std::string_view setting, Status* status) {
  *status = Status::Ok();
  if (setting.empty() || setting == "auto" || setting == "none") return std::make_unique<SilentSpeaker>();
  *status = Status::Error(EINVAL, "DOS_SPEAKER: unknown setting '" + std::string(setting) + "'");
  return nullptr;
}

}  // namespace hostio
