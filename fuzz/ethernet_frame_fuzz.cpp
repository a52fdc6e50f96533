// The Ethernet frame codec. With the first byte even, the rest is a frame
// off the wire: what decodes is an IPX packet inside the frame, and encoding
// it again in its framing gives a frame that decodes to the same. With the
// first byte odd, the second picks a framing and the rest is two addresses
// and a packet (its length field set to its size): it encodes unless the
// framing cannot carry it, and decodes back unchanged.

#include <algorithm>
#include <array>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "serverlist/ethernet_frame.h"

namespace {

using serverlist::DecodedFrame;
using serverlist::EncodeError;
using serverlist::EthernetFrame;
using serverlist::MacAddress;

std::uint16_t Word(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint16_t>(bytes[at] << 8 | bytes[at + 1]);
}

// Encodes and decodes again; the same frame must come back.
void RoundTrip(EthernetFrame frame, const MacAddress& destination, const MacAddress& source,
               std::span<const std::uint8_t> packet) {
  std::array<std::uint8_t, serverlist::kEthernetMaxFrameSize> out{};
  const auto encoded = serverlist::EncodeEthernetFrame(frame, destination, source, packet, out);
  if (packet.size() > serverlist::MaxIpxPacketSize(frame)) {
    fuzz::Require(encoded.error == EncodeError::kTooLong, "a packet too long for the framing is refused");
    return;
  }
  if (frame == EthernetFrame::kEthernet8023 && Word(packet, 0) != 0xFFFF) {
    fuzz::Require(encoded.error == EncodeError::kChecksumNotFFFF, "raw 802.3 carries only checksum FFFFh");
    return;
  }
  fuzz::Require(encoded.error == EncodeError::kNone, "an IPX packet that fits is encoded");
  fuzz::Require(encoded.size >= serverlist::kEthernetMinFrameSize && encoded.size <= out.size(),
                "a frame of 60 bytes at least and the Ethernet maximum at most");
  const auto decoded = serverlist::DecodeEthernetFrame(std::span(out).first(encoded.size));
  fuzz::Require(decoded.has_value(), "an encoded frame decodes");
  fuzz::Require(decoded->frame == frame, "the framing comes back");
  fuzz::Require(decoded->destination == destination && decoded->source == source, "the addresses come back");
  fuzz::Require(std::equal(decoded->packet.begin(), decoded->packet.end(), packet.begin(), packet.end()),
                "the packet comes back");
}

void CheckReceived(std::span<const std::uint8_t> frame) {
  const std::optional<DecodedFrame> decoded = serverlist::DecodeEthernetFrame(frame);
  if (!decoded) return;
  const std::span<const std::uint8_t> packet = decoded->packet;
  fuzz::Require(packet.data() >= frame.data() + serverlist::FramingOverhead(decoded->frame) &&
                    packet.data() + packet.size() <= frame.data() + frame.size(),
                "the packet lies inside the frame, after its headers");
  fuzz::Require(packet.size() >= serverlist::kIpxHeaderSize && Word(packet, 2) == packet.size(),
                "the packet is cut to its length field");
  fuzz::Require(std::equal(decoded->destination.begin(), decoded->destination.end(), frame.begin()) &&
                    std::equal(decoded->source.begin(), decoded->source.end(), frame.begin() + 6),
                "the addresses are the frame's");
  RoundTrip(decoded->frame, decoded->destination, decoded->source, packet);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::span<const std::uint8_t> rest(data + 1, size - 1);
  if ((data[0] & 1) == 0) {
    CheckReceived(rest);
    return 0;
  }
  if (rest.size() < 1 + 12 + serverlist::kIpxHeaderSize || rest.size() - 13 > 0xFFFF) return 0;
  const auto frame = static_cast<EthernetFrame>(rest[0] % 4);
  MacAddress destination;
  MacAddress source;
  std::copy_n(rest.begin() + 1, 6, destination.begin());
  std::copy_n(rest.begin() + 7, 6, source.begin());
  std::vector<std::uint8_t> packet(rest.begin() + 13, rest.end());
  packet[2] = static_cast<std::uint8_t>(packet.size() >> 8);
  packet[3] = static_cast<std::uint8_t>(packet.size());
  RoundTrip(frame, destination, source, packet);
  return 0;
}
