/*
 * Tests EncodeEthernetFrame and DecodeEthernetFrame with hand-built frames. Round trips check each
 * framing's header bytes, the zero padding and the decode back. Decode cases check the cut to the
 * IPX length whatever follows. Reject lists cover frames without a whole IPX packet and packets no
 * frame can carry.
 */
#include "serverlist/ethernet_frame.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace serverlist {
namespace {

using ::testing::ElementsAreArray;
using Bytes = std::vector<std::uint8_t>;

const MacAddress kBroadcast = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
const MacAddress kStation = {0x02, 0x00, 0x00, 0x00, 0x00, 0x2A};

// An IPX packet of `size` bytes whose length field says `length`; the data
// bytes count up so a shifted or cut packet shows.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): the cases read as the header's sizes, short
Bytes IpxPacket(std::size_t size, std::size_t length, std::uint16_t checksum = 0xFFFF) {
  // Byte 4 stays zero and byte 5 is set to 4. Bytes 0-1 take the checksum and bytes 2-3 the length
  // field, both big-endian.
  Bytes packet(size);
  packet[0] = static_cast<std::uint8_t>(checksum >> 8);
  packet[1] = static_cast<std::uint8_t>(checksum);
  packet[2] = static_cast<std::uint8_t>(length >> 8);
  packet[3] = static_cast<std::uint8_t>(length);
  packet[5] = 4;
  // From byte 6 each byte holds its own index modulo 256, so a shifted or cut packet compares
  // unequal.
  for (std::size_t i = 6; i < size; ++i) packet[i] = static_cast<std::uint8_t>(i);
  return packet;
}
// A packet whose length field matches its size, as the encoder requires.
Bytes IpxPacket(std::size_t size) { return IpxPacket(size, size); }

// A frame written by hand: addresses, then `rest` (type or length onwards).
Bytes Frame(const Bytes& rest) {
  // Only 12 bytes are added: the two addresses. The type or length word is the caller's job,
  // inside `rest`.
  Bytes frame(12 + rest.size());
  std::copy(kBroadcast.begin(), kBroadcast.end(), frame.begin());
  std::copy(kStation.begin(), kStation.end(), frame.begin() + 6);
  std::copy(rest.begin(), rest.end(), frame.begin() + 12);
  return frame;
}
Bytes Concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

const char* Name(EthernetFrame frame) {
  switch (frame) {
    case EthernetFrame::kEthernetII: return "ETHERNET_II";
    case EthernetFrame::kEthernet8023: return "ETHERNET_802.3";
    case EthernetFrame::kEthernet8022: return "ETHERNET_802.2";
    case EthernetFrame::kEthernetSnap: return "ETHERNET_SNAP";
  }
  return "?";
}

TEST(EthernetFrameTest, EachFramingCarriesThePacketBehindItsOwnHeaderAndReadsBack) {
  struct Case {
    EthernetFrame frame;
    std::size_t packet_size;
    Bytes header;  // type or length onwards, up to the IPX packet
  };
  // The length words are LLC plus packet: 37 = 3 + 34 for 802.2, 42 = 8 + 34 for SNAP. The 1500,
  // 1497 and 1492 cases fill the 1500-byte payload exactly (05 DC). SNAP with 481 bytes gives 489,
  // 01 E9.
  const Case cases[] = {
      {EthernetFrame::kEthernetII, 34, {0x81, 0x37}},
      {EthernetFrame::kEthernet8023, 34, {0x00, 34}},
      {EthernetFrame::kEthernet8022, 34, {0x00, 37, 0xE0, 0xE0, 0x03}},
      {EthernetFrame::kEthernetSnap, 34, {0x00, 42, 0xAA, 0xAA, 0x03, 0x00, 0x00, 0x00, 0x81, 0x37}},
      {EthernetFrame::kEthernetII, 1500, {0x81, 0x37}},
      {EthernetFrame::kEthernet8023, 1500, {0x05, 0xDC}},
      {EthernetFrame::kEthernet8022, 1497, {0x05, 0xDC, 0xE0, 0xE0, 0x03}},
      {EthernetFrame::kEthernetSnap, 1492, {0x05, 0xDC, 0xAA, 0xAA, 0x03, 0x00, 0x00, 0x00, 0x81, 0x37}},
      {EthernetFrame::kEthernetSnap, 481, {0x01, 0xE9, 0xAA, 0xAA, 0x03, 0x00, 0x00, 0x00, 0x81, 0x37}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(Name(c.frame)) + " with " + std::to_string(c.packet_size) + " bytes");
    const Bytes packet = IpxPacket(c.packet_size);
    Bytes out(kEthernetMaxFrameSize);
    const EncodeResult encoded = EncodeEthernetFrame(c.frame, kBroadcast, kStation, packet, out);
    ASSERT_EQ(encoded.error, EncodeError::kNone);
    out.resize(encoded.size);

    const Bytes expected_start = Concat(Frame(c.header), packet);
    // A 34-byte packet in Ethernet II is 48 bytes before padding and is expected at 60; the
    // 1500-byte cases need none.
    EXPECT_EQ(encoded.size, std::max<std::size_t>(expected_start.size(), 60));
    EXPECT_THAT(Bytes(out.begin(), out.begin() + expected_start.size()), ElementsAreArray(expected_start));
    // Every byte past the header and packet must be zero, so padding holds no leftover buffer
    // contents.
    EXPECT_EQ(std::count(out.begin() + expected_start.size(), out.end(), 0),
              static_cast<long>(out.size() - expected_start.size()))
        << "padding is zeros";

    const std::optional<DecodedFrame> decoded = DecodeEthernetFrame(out);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->frame, c.frame);
    EXPECT_EQ(decoded->destination, kBroadcast);
    EXPECT_EQ(decoded->source, kStation);
    EXPECT_THAT(decoded->packet, ElementsAreArray(packet));
  }
}

TEST(EthernetFrameTest, ReceivedFramesAreCutToTheIpxLengthWhateverFollows) {
  const Bytes packet = IpxPacket(34);
  const Bytes junk(30, 0xEE);
  struct Case {
    const char* name;
    Bytes frame;
    EthernetFrame framing;
  };
  // With 802.3 length 35 the payload is cut to 35, then the IPX length cuts it to 34. The 802.2
  // case with checksum 1234h decodes because only raw 802.3 requires FFFFh.
  const Case cases[] = {
      {"Ethernet II padded with junk", Frame(Concat(Concat({0x81, 0x37}, packet), junk)), EthernetFrame::kEthernetII},
      {"802.3 raw, junk past its length", Frame(Concat(Concat({0x00, 34}, packet), junk)),
       EthernetFrame::kEthernet8023},
      {"802.3 raw, length rounded up to even", Frame(Concat(Concat({0x00, 35}, packet), junk)),
       EthernetFrame::kEthernet8023},
      {"802.2, junk past its length", Frame(Concat(Concat({0x00, 37, 0xE0, 0xE0, 0x03}, packet), junk)),
       EthernetFrame::kEthernet8022},
      {"SNAP, unpadded", Frame(Concat({0x00, 42, 0xAA, 0xAA, 0x03, 0x00, 0x00, 0x00, 0x81, 0x37}, packet)),
       EthernetFrame::kEthernetSnap},
      {"802.2 with a checksum in use", Frame(Concat({0x00, 37, 0xE0, 0xE0, 0x03}, IpxPacket(34, 34, 0x1234))),
       EthernetFrame::kEthernet8022},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<DecodedFrame> decoded = DecodeEthernetFrame(c.frame);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->frame, c.framing);
    EXPECT_EQ(decoded->packet.size(), 34u);
    // Bytes from 4 on are compared because the checksum case differs from `packet` only in bytes 0
    // and 1.
    EXPECT_THAT(decoded->packet.subspan(4), ElementsAreArray(Bytes(packet.begin() + 4, packet.end())));
  }
}

TEST(EthernetFrameTest, FramesWithoutAWholeIpxPacketAreRejected) {
  const Bytes packet = IpxPacket(34);
  const Bytes padding(30, 0);
  struct Case {
    const char* name;
    Bytes frame;
  };
  // The II runt is 12 + 2 + 29 = 43 bytes, under the 44-byte minimum. The swapped type reads as
  // 3781h, far above 1500. The 802.2 runt leaves 32 - 3 = 29 bytes, under the 30-byte IPX header.
  // An 802.3 length of 33 cuts below the IPX length of 34. The garbage frame's word is 5A5Ah,
  // above 1500.
  const Case cases[] = {
      {"empty", {}},
      {"shorter than the Ethernet header", Bytes(13, 0xFF)},
      {"Ethernet II runt, IPX header cut", Frame(Concat({0x81, 0x37}, Bytes(packet.begin(), packet.begin() + 29)))},
      {"IPv4", Frame(Concat(Concat({0x08, 0x00}, packet), padding))},
      {"Novell's type byte-swapped", Frame(Concat(Concat({0x37, 0x81}, packet), padding))},
      {"length field 1501, neither length nor type", Frame(Concat(Concat({0x05, 0xDD}, packet), padding))},
      {"802.3 length past the frame's end", Frame(Concat({0x00, 60}, packet))},
      {"802.3 length shorter than the IPX length", Frame(Concat(Concat({0x00, 33}, packet), padding))},
      {"802.2 spanning tree SAP", Frame(Concat(Concat({0x00, 37, 0x42, 0x42, 0x03}, packet), padding))},
      {"802.2 with IPX SAPs but another control", Frame(Concat(Concat({0x00, 37, 0xE0, 0xE0, 0x13}, packet), padding))},
      {"SNAP with the IPv4 type",
       Frame(Concat(Concat({0x00, 42, 0xAA, 0xAA, 0x03, 0x00, 0x00, 0x00, 0x08, 0x00}, packet), padding))},
      {"SNAP with another OUI",
       Frame(Concat(Concat({0x00, 42, 0xAA, 0xAA, 0x03, 0x00, 0x00, 0x0C, 0x81, 0x37}, packet), padding))},
      {"802.2 runt, IPX header cut by the 802.3 length",
       Frame(Concat(Concat({0x00, 32, 0xE0, 0xE0, 0x03}, packet), padding))},
      {"IPX length below its header", Frame(Concat(Concat({0x81, 0x37}, IpxPacket(34, 29)), padding))},
      {"IPX length past the frame's end", Frame(Concat({0x81, 0x37}, IpxPacket(34, 35)))},
      {"IPX length past the 802.3 length", Frame(Concat(Concat({0x00, 34}, IpxPacket(34, 40)), padding))},
      {"garbage", Frame(Bytes(46, 0x5A))},
  };
  // Every case must decode to nullopt; any framing or packet found counts as a failure.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(DecodeEthernetFrame(c.frame));
  }
}

TEST(EthernetFrameTest, EncodingRefusesWhatNoFrameCanCarry) {
  struct Case {
    const char* name;
    EthernetFrame frame;
    Bytes packet;
    std::size_t out_size;
    EncodeError error;
  };
  // The "too long" sizes are one past each framing's limit of 1500, 1497 and 1492. The 59-byte
  // buffer is one short of the 60-byte padded frame.
  const Case cases[] = {
      {"shorter than an IPX header", EthernetFrame::kEthernetII, Bytes(29, 0), 1514, EncodeError::kNotIpx},
      {"length field not the packet's size", EthernetFrame::kEthernetII, IpxPacket(34, 30), 1514, EncodeError::kNotIpx},
      {"too long for Ethernet II", EthernetFrame::kEthernetII, IpxPacket(1501), 1600, EncodeError::kTooLong},
      {"too long for 802.2", EthernetFrame::kEthernet8022, IpxPacket(1498), 1600, EncodeError::kTooLong},
      {"too long for SNAP", EthernetFrame::kEthernetSnap, IpxPacket(1493), 1600, EncodeError::kTooLong},
      {"raw 802.3 with a checksum", EthernetFrame::kEthernet8023, IpxPacket(34, 34, 0x0000), 1514,
       EncodeError::kChecksumNotFFFF},
      {"no room for the padding", EthernetFrame::kEthernetII, IpxPacket(34), 59, EncodeError::kBufferTooSmall},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes out(c.out_size);
    const EncodeResult result = EncodeEthernetFrame(c.frame, kBroadcast, kStation, c.packet, out);
    EXPECT_EQ(result.error, c.error);
    // A refused encode always reports size 0, whatever the error.
    EXPECT_EQ(result.size, 0u);
  }
}

}  // namespace
}  // namespace serverlist
