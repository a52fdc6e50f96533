#pragma once
// A speaker for hosts without a sound device: every tone is the terminal's
// bell, and the tone's time passes as it would with a real speaker.

#include <chrono>

#include "hostio/speaker.h"
#include "hostio/status.h"
#include "installer/screen/terminal.h"

namespace installer {

class BellSpeaker final : public hostio::Speaker {
 public:
  explicit BellSpeaker(Terminal& terminal) : terminal_(terminal) {}
  hostio::Status Tone(int freq_hz, std::chrono::microseconds duration) override;
  hostio::Status Silence(std::chrono::microseconds duration) override;

 private:
  Terminal& terminal_;
};

}  // namespace installer
