#pragma once
// IPX packets in Ethernet frames: the four framings NetWare uses, encoded and
// decoded without touching the OS, so EthernetLink only moves bytes.
//
//   ETHERNET_II     dst src 81 37                      IPX...
//   ETHERNET_802.3  dst src length                     IPX... (checksum FF FF first)
//   ETHERNET_802.2  dst src length E0 E0 03            IPX...
//   ETHERNET_SNAP   dst src length AA AA 03 00 00 00 81 37 IPX...

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "serverlist/link_settings.h"

namespace serverlist {

using MacAddress = std::array<std::uint8_t, 6>;

inline constexpr std::size_t kEthernetHeaderSize = 14;    // two addresses and type or length
inline constexpr std::size_t kEthernetMinFrameSize = 60;  // without the frame check sequence
inline constexpr std::size_t kEthernetMaxPayloadSize = 1500;
inline constexpr std::size_t kEthernetMaxFrameSize = kEthernetHeaderSize + kEthernetMaxPayloadSize;
inline constexpr std::size_t kIpxHeaderSize = 30;

// Bytes in front of the IPX packet: the Ethernet header and any LLC/SNAP header.
std::size_t FramingOverhead(EthernetFrame frame);

// The largest IPX packet one frame of this framing can carry.
std::size_t MaxIpxPacketSize(EthernetFrame frame);

enum class EncodeError { kNone, kNotIpx, kTooLong, kChecksumNotFFFF, kBufferTooSmall };

struct EncodeResult {
  std::size_t size = 0;  // the frame's size, padding included; 0 on error
  EncodeError error = EncodeError::kNone;
};

// Writes `packet` (a whole IPX packet whose length field matches its size)
// into `out` as one frame from `source` to `destination`, padded with zeros to
// the 60-byte minimum. Raw 802.3 frames are told apart only by the checksum
// FFFFh, so that framing refuses any other checksum.
EncodeResult EncodeEthernetFrame(EthernetFrame frame, const MacAddress& destination, const MacAddress& source,
                                 std::span<const std::uint8_t> packet, std::span<std::uint8_t> out);

struct DecodedFrame {
  EthernetFrame frame;
  MacAddress destination;
  MacAddress source;
  std::span<const std::uint8_t> packet;  // the IPX packet, cut to its length field
};

// Reads one received frame in any of the four framings. nullopt for frames
// that carry no IPX (other types or SAPs), runts, and frames whose IPX length
// is below the header size or runs past the frame or the 802.3 length.
std::optional<DecodedFrame> DecodeEthernetFrame(std::span<const std::uint8_t> frame);

}  // namespace serverlist
