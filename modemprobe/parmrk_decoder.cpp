/*
 * Runs a three-state machine over each received byte, turning PARMRK marks back into data bytes
 * and setting the break or framing flag as it goes. state_ survives between calls, so a mark split
 * across two reads resumes where the last call stopped.
 */
#include "modemprobe/parmrk_decoder.h"

namespace modemprobe {

void ParmrkDecoder::Decode(std::span<const uint8_t> raw, std::span<uint8_t> out, size_t* count, LineErrors* errors) {
  // Bytes past the end of out are dropped without notice, so *count never exceeds out.size().
  auto put = [&](uint8_t b) {
    if (*count < out.size()) out[(*count)++] = b;
  };
  for (uint8_t c : raw) {
    switch (state_) {
      case State::kData:
        if (c == 0xFF) {
          state_ = State::kAfter377;
        } else {
          put(c);
        }
        break;
      case State::kAfter377:
        if (c == 0x00) {
          state_ = State::kAfter377And0;
          break;
        }
        put(0xFF);
        if (c != 0xFF) put(c);  // not a mark the driver makes; keep both bytes
        state_ = State::kData;
        break;
      case State::kAfter377And0:
        if (c == 0x00) {
          errors->brk = true;
        } else {
          errors->framing = true;
        }
        put(c);
        state_ = State::kData;
        break;
    }
  }
}

}  // namespace modemprobe
