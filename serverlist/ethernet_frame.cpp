/*
 * Puts IPX packets into Ethernet frames and takes them back out, in four framings. Encoding checks
 * the packet, then writes the addresses, the type or 802.3 length, any LLC/SNAP header, the packet
 * and zero padding. Decoding chooses the framing from the type or length word and the first
 * payload bytes, then cuts the packet to its own IPX length field. Both use LlcHeader to know how
 * many bytes lie between the Ethernet header and the packet.
 */
#include "serverlist/ethernet_frame.h"

#include <algorithm>

#include "serverlist/wire_word.h"

namespace serverlist {
namespace {

constexpr std::uint16_t kIpxEthertype = 0x8137;
constexpr std::array<std::uint8_t, 3> kLlcIpx = {0xE0, 0xE0, 0x03};
constexpr std::array<std::uint8_t, 8> kSnapIpx = {0xAA, 0xAA, 0x03, 0x00, 0x00, 0x00, 0x81, 0x37};

// A span shorter than the prefix never matches, so short payloads cannot be read past their end.
template <std::size_t N>
bool StartsWith(std::span<const std::uint8_t> bytes, const std::array<std::uint8_t, N>& prefix) {
  return bytes.size() >= N && std::equal(prefix.begin(), prefix.end(), bytes.begin());
}

// The LLC/SNAP header between the 802.3 length and the IPX packet.
std::span<const std::uint8_t> LlcHeader(EthernetFrame frame) {
  switch (frame) {
    case EthernetFrame::kEthernet8022: return kLlcIpx;
    case EthernetFrame::kEthernetSnap: return kSnapIpx;
    case EthernetFrame::kEthernetII:
    case EthernetFrame::kEthernet8023: break;
  }
  return {};
}

// `payload` is what follows the LLC header, up to the 802.3 length if there
// is one; what lies past the IPX length field is padding.
std::optional<std::span<const std::uint8_t>> CutIpxPacket(std::span<const std::uint8_t> payload) {
  // Bytes 2 and 3 of the IPX header hold its length, read big-endian. For example, a 64-byte
  // payload whose length field says 34 gives its first 34 bytes.
  if (payload.size() < kIpxHeaderSize) return std::nullopt;
  const std::size_t length = ReadBigEndianWord(&payload[2]);
  if (length < kIpxHeaderSize || length > payload.size()) return std::nullopt;
  return payload.first(length);
}

}  // namespace

std::size_t FramingOverhead(EthernetFrame frame) { return kEthernetHeaderSize + LlcHeader(frame).size(); }

// 1514 minus the overhead: 1500 for Ethernet II and raw 802.3, 1497 for 802.2 and 1492 for SNAP.
std::size_t MaxIpxPacketSize(EthernetFrame frame) { return kEthernetMaxFrameSize - FramingOverhead(frame); }

EncodeResult EncodeEthernetFrame(EthernetFrame frame, const MacAddress& destination, const MacAddress& source,
                                 std::span<const std::uint8_t> packet, std::span<std::uint8_t> out) {
  // The length field must equal the packet's size, so the decoder's cut gives back exactly this
  // packet.
  if (packet.size() < kIpxHeaderSize || ReadBigEndianWord(&packet[2]) != packet.size())
    return {0, EncodeError::kNotIpx};
  if (packet.size() > MaxIpxPacketSize(frame)) return {0, EncodeError::kTooLong};
  // The decoder recognizes raw 802.3 only by FF FF at the packet's start, so any other checksum
  // would not decode as this framing.
  if (frame == EthernetFrame::kEthernet8023 && ReadBigEndianWord(&packet[0]) != 0xFFFF) {
    return {0, EncodeError::kChecksumNotFFFF};
  }
  const std::span<const std::uint8_t> llc = LlcHeader(frame);
  const std::size_t used = kEthernetHeaderSize + llc.size() + packet.size();
  // A 34-byte packet in Ethernet II uses 14 + 34 = 48 bytes and is padded to 60 with 12 zeros.
  const std::size_t size = std::max(used, kEthernetMinFrameSize);
  if (out.size() < size) return {0, EncodeError::kBufferTooSmall};

  std::copy(destination.begin(), destination.end(), out.begin());
  std::copy(source.begin(), source.end(), out.begin() + 6);
  // The non-II framings carry an 802.3 length covering LLC plus packet, e.g. 8 + 34 = 42 for SNAP.
  WriteBigEndianWord(&out[12], frame == EthernetFrame::kEthernetII
                                   ? kIpxEthertype
                                   : static_cast<std::uint16_t>(llc.size() + packet.size()));
  std::ranges::copy(llc, out.subspan(kEthernetHeaderSize).begin());
  std::ranges::copy(packet, out.subspan(kEthernetHeaderSize + llc.size()).begin());
  std::ranges::fill(out.subspan(used, size - used), 0);
  return {size, EncodeError::kNone};
}

std::optional<DecodedFrame> DecodeEthernetFrame(std::span<const std::uint8_t> frame) {
  // At least 44 bytes are needed to hold the Ethernet header and a whole IPX header.
  if (frame.size() < kEthernetHeaderSize + kIpxHeaderSize) return std::nullopt;
  DecodedFrame decoded{};
  std::copy_n(frame.begin(), 6, decoded.destination.begin());
  std::copy_n(frame.begin() + 6, 6, decoded.source.begin());
  const std::uint16_t type_or_length = ReadBigEndianWord(&frame[12]);
  std::span<const std::uint8_t> payload = frame.subspan(kEthernetHeaderSize);

  if (type_or_length == kIpxEthertype) {
    decoded.frame = EthernetFrame::kEthernetII;
  } else if (type_or_length > kEthernetMaxPayloadSize) {
    return std::nullopt;  // another protocol's type (0600h and up) or no valid length
  } else {
    // An 802.3 length: the payload ends there, and the rest is padding.
    if (type_or_length > payload.size()) return std::nullopt;
    payload = payload.first(type_or_length);
    // FF FF is tested first, since a raw 802.3 payload starts with the IPX checksum rather than an
    // LLC header.
    if (payload.size() >= 2 && payload[0] == 0xFF && payload[1] == 0xFF) {
      decoded.frame = EthernetFrame::kEthernet8023;
    } else if (StartsWith(payload, kSnapIpx)) {
      decoded.frame = EthernetFrame::kEthernetSnap;
    } else if (StartsWith(payload, kLlcIpx)) {
      decoded.frame = EthernetFrame::kEthernet8022;
    } else {
      return std::nullopt;
    }
    // Skips the matched LLC/SNAP header so that CutIpxPacket starts at the IPX header.
    payload = payload.subspan(LlcHeader(decoded.frame).size());
  }
  const std::optional<std::span<const std::uint8_t>> packet = CutIpxPacket(payload);
  if (!packet) return std::nullopt;
  decoded.packet = *packet;
  return decoded;
}

}  // namespace serverlist
