// The key decoder on any byte stream a terminal (or anything posing as one)
// may send. The first byte picks the erase byte; the rest is the stream.
// However the stream is cut into reads, the same keys come out, and once the
// escape delay has run out nothing waits.

#include <algorithm>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "installer/screen/keys.h"

namespace {

using installer::Key;
using installer::KeyCode;
using installer::KeyDecoder;

// Strings a terminfo entry may name, chosen so that some are prefixes of
// others and some shadow the usual decoding.
std::vector<installer::KeySequence> TerminalSequences() {
  return {{"\x1bOH", KeyCode::kHome},      {"\x1bOF", KeyCode::kEnd},         {"\x1b[Z", KeyCode::kShiftTab},
          {"\x1b[1~", KeyCode::kCtrlHome}, {"\x1b[1;5H", KeyCode::kCtrlHome}, {"\x1b[1;5D", KeyCode::kCtrlLeft},
          {"\x1b[1;5", KeyCode::kOther},   {"\x1b\x1b", KeyCode::kEsc}};
}

std::vector<Key> Decode(unsigned char erase, std::string_view stream, const std::vector<std::size_t>& cuts) {
  KeyDecoder decoder(TerminalSequences(), erase);
  std::vector<Key> keys;
  std::size_t from = 0;
  for (std::size_t cut : cuts) {
    decoder.Feed(stream.substr(from, cut - from), &keys);
    from = cut;
  }
  decoder.Feed(stream.substr(from), &keys);
  decoder.Flush(&keys);
  fuzz::Require(!decoder.pending(), "nothing waits after the escape delay ran out");
  return keys;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const unsigned char erase = (data[0] & 1) != 0 ? 0x08 : 0x7F;
  const std::string_view stream(reinterpret_cast<const char*>(data + 1), size - 1);

  const std::vector<Key> whole = Decode(erase, stream, {});
  fuzz::Require(whole.size() <= stream.size(), "at most one key per byte");
  for (const Key& key : whole) {
    fuzz::Require(key.code >= KeyCode::kChar && key.code <= KeyCode::kOther, "a key the installer knows");
    fuzz::Require(key.code == KeyCode::kChar || key.code == KeyCode::kAlt || key.ch == 0,
                  "only typed characters and Alt keys carry a byte");
    fuzz::Require(!installer::KeyName(key).empty(), "every key has a name");
  }

  // Cut once at every point (at 32 evenly spread points for long streams), and
  // into single bytes.
  const std::size_t step = stream.size() <= 64 ? 1 : stream.size() / 32;
  for (std::size_t cut = 1; cut < stream.size(); cut += step) {
    fuzz::Require(Decode(erase, stream, {cut}) == whole, "a cut between reads changes no key");
  }
  std::vector<std::size_t> every_byte;
  for (std::size_t cut = 1; cut < stream.size(); ++cut) every_byte.push_back(cut);
  fuzz::Require(Decode(erase, stream, every_byte) == whole, "byte-by-byte reads give the same keys");
  return 0;
}
