#pragma once
// The tune player: plays note strings on a speaker in the foreground, with
// its settings kept from one call to the next. TunePlayer implements it on
// a hostio::Speaker; the probe's unit tests record calls with a fake.

#include <string_view>

#include "hostio/speaker.h"
#include "modemprobe/note_string.h"

namespace modemprobe {

class Player {
 public:
  virtual ~Player() = default;
  // Returns when the notes have sounded.
  virtual hostio::Status Play(std::string_view notes) = 0;
};

class TunePlayer final : public Player {
 public:
  explicit TunePlayer(hostio::Speaker& speaker) : speaker_(speaker) {}
  // A string that does not parse plays nothing and leaves the settings as
  // they were.
  hostio::Status Play(std::string_view notes) override;

 private:
  hostio::Speaker& speaker_;
  PlayerSettings settings_;
};

}  // namespace modemprobe
