#pragma once
// The two-byte words of IPX and SAP records, in one place. On the wire every
// word is big-endian (most significant byte first, "network order"); the
// records keep them as byte arrays, so they are read and written byte by
// byte and mean the same on every host.

#include <bit>
#include <cstdint>
#include <cstring>

namespace serverlist {

// The big-endian word at `bytes` (two bytes) as a number.
inline constexpr std::uint16_t ReadBigEndianWord(const std::uint8_t* bytes) {
  return static_cast<std::uint16_t>(bytes[0] << 8 | bytes[1]);
}

// Writes `value` big-endian into the two bytes at `bytes`.
inline constexpr void WriteBigEndianWord(std::uint8_t* bytes, std::uint16_t value) {
  bytes[0] = static_cast<std::uint8_t>(value >> 8);
  bytes[1] = static_cast<std::uint8_t>(value);
}

// The little-endian word at `bytes`: a record's word read through the PC's
// own word layout, as the DOS program read it (the first byte is the low one).
inline constexpr std::uint16_t ReadLittleEndianWord(const std::uint8_t* bytes) {
  return static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8);
}

// The SDK's conversion of a 16-bit word between the host's byte order and the
// network's: the bytes exchanged on a little-endian host, the word unchanged
// on a big-endian one.
inline constexpr std::uint16_t NWWORDSWAP(std::uint16_t word) {
  if constexpr (std::endian::native == std::endian::big) return word;
  return static_cast<std::uint16_t>((word >> 8) | (word << 8));
}

// The two wire bytes at `bytes` kept whole in a uint16_t, as the IPX calls
// hand sockets around (ECB.socketNumber, IPXOpenSocket): network order in
// memory, whatever the host's. NWWORDSWAP turns it into a number.
inline std::uint16_t NetworkOrderWord(const std::uint8_t* bytes) {
  std::uint16_t word;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

// Stores a word kept in network order (see NetworkOrderWord) into the two
// wire bytes at `bytes`.
inline void PutNetworkOrderWord(std::uint8_t* bytes, std::uint16_t word) { std::memcpy(bytes, &word, sizeof word); }

}  // namespace serverlist
