// The PARMRK decoder on any bytes a tty driver may hand over. The first byte
// is the room in the receive buffer; the rest is what the driver delivered.
// However the bytes are cut into reads, the same data and errors come out;
// the buffer is never overrun; bytes without a mark pass unchanged.

#include <algorithm>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "modemprobe/parmrk_decoder.h"

namespace {

struct Decoded {
  std::vector<std::uint8_t> data;
  bool framing = false;
  bool brk = false;
  bool operator==(const Decoded&) const = default;
};

Decoded Decode(std::span<const std::uint8_t> raw, std::size_t room, const std::vector<std::size_t>& cuts) {
  modemprobe::ParmrkDecoder decoder;
  // One byte of fence past the room, which the decoder must leave alone.
  std::vector<std::uint8_t> out(room + 1, 0xA5);
  std::size_t count = 0;
  modemprobe::LineErrors errors;
  std::size_t from = 0;
  for (std::size_t cut : cuts) {
    decoder.Decode(raw.subspan(from, cut - from), std::span(out).first(room), &count, &errors);
    from = cut;
  }
  decoder.Decode(raw.subspan(from), std::span(out).first(room), &count, &errors);
  fuzz::Require(count <= room, "no more data than the buffer holds");
  fuzz::Require(out[room] == 0xA5, "nothing written past the buffer");
  fuzz::Require(!errors.overrun, "overruns come from the driver's count, not from marks");
  return {std::vector<std::uint8_t>(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(count)), errors.framing,
          errors.brk};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t room = data[0];
  const std::span<const std::uint8_t> raw(data + 1, size - 1);

  const Decoded whole = Decode(raw, room, {});
  fuzz::Require(whole.data.size() <= raw.size(), "marks never add data");
  if (std::find(raw.begin(), raw.end(), 0xFF) == raw.end()) {
    const std::size_t kept = std::min(room, raw.size());
    fuzz::Require(std::equal(whole.data.begin(), whole.data.end(), raw.begin()) && whole.data.size() == kept,
                  "unmarked bytes pass as they came");
    fuzz::Require(!whole.framing && !whole.brk, "no error without a mark");
  }

  const std::size_t step = raw.size() <= 64 ? 1 : raw.size() / 32;
  for (std::size_t cut = 1; cut < raw.size(); cut += step) {
    fuzz::Require(Decode(raw, room, {cut}) == whole, "a mark split across reads is carried over");
  }
  std::vector<std::size_t> every_byte;
  for (std::size_t cut = 1; cut < raw.size(); ++cut) every_byte.push_back(cut);
  fuzz::Require(Decode(raw, room, every_byte) == whole, "byte-by-byte reads give the same data");
  return 0;
}
