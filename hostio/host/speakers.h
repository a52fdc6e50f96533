#pragma once
// The speaker backends (library hostio_speakers): the one that DOS_SPEAKER
// names, opened for a program.

#include <memory>
#include <string_view>

#include "hostio/result.h"
#include "hostio/speaker.h"
#include "hostio/status.h"

namespace hostio {

// What "auto" gives on a host with neither a PC speaker nor an ALSA device.
enum class NoSpeakerFound {
  kSilence,  // a speaker that keeps the tones' time without a sound
  kNothing,  // success holding nullptr: the caller puts its own in place
};

// Opens the backend that `setting` names: "auto" (or empty), "pcspkr", "alsa",
// "alsa:DEVICE", "wav:PATH", "none". A setting that names no backend, or a
// backend that cannot be opened, is an error. "auto" never fails: it takes
// the PC speaker, else ALSA's default device, else what `not_found` says.
Result<std::unique_ptr<Speaker>> OpenSpeaker(std::string_view setting, NoSpeakerFound not_found);

// Switches off a PC speaker tone that is sounding right now. Safe to call
// from a signal handler: the console and the input device keep a tone on
// after the program that started it has ended.
void SilenceSpeakerNow();

}  // namespace hostio
