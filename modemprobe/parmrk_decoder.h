#pragma once
// Undoes the tty driver's PARMRK marking of received bytes: 377 377 is a
// data byte 377; 377 0 0 a break; 377 0 c a byte c received with a framing
// (or parity) error. The marked byte itself still counts as data, as it does
// on a UART. A mark split across two reads is carried over.

#include <cstddef>
#include <cstdint>
#include <span>

#include "modemprobe/serial_port.h"

namespace modemprobe {

class ParmrkDecoder {
 public:
  // Appends the data bytes of `raw` to out (as many as fit from *count on)
  // and notes framing errors and breaks in *errors.
  void Decode(std::span<const uint8_t> raw, std::span<uint8_t> out, size_t* count, LineErrors* errors);
  void Reset() { state_ = State::kData; }

 private:
  enum class State { kData, kAfter377, kAfter377And0 };
  State state_ = State::kData;
};

}  // namespace modemprobe
