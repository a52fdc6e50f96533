#include "modemprobe/tune_player.h"

#include <cerrno>
#include <string>
#include <vector>

namespace modemprobe {

hostio::Status TunePlayer::Play(std::string_view notes) {
  std::vector<Sound> sounds;
  if (!ParseNoteString(notes, &settings_, &sounds)) {
    return hostio::Status::Error(EINVAL, "not a note string: '" + std::string(notes) + "'");
  }
  // The speaker takes whole microseconds; cutting on a running total keeps
  // the sum of the parts equal to the notes' exact length.
  using std::chrono::microseconds;
  std::chrono::nanoseconds elapsed{0};
  microseconds said{0};
  auto next_part = [&](std::chrono::nanoseconds part) {
    elapsed += part;
    const auto end = std::chrono::round<microseconds>(elapsed);
    const auto length = end - said;
    said = end;
    return length;
  };
  for (const Sound& sound : sounds) {
    if (sound.tone.count() > 0) {
      if (auto status = speaker_.Tone(sound.freq_hz, next_part(sound.tone)); !status.ok()) return status;
    }
    if (sound.rest.count() > 0) {
      if (auto status = speaker_.Silence(next_part(sound.rest)); !status.ok()) return status;
    }
  }
  return hostio::Status::Ok();
}

}  // namespace modemprobe
