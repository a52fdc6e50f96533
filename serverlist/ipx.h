#pragma once
// The IPX call layer as SRVLIST sees it: Novell's records, laid out byte for
// byte as on the wire, and the driver calls. `IpxDriver` is implemented by
// LinkDriver (over a UDP tunnel or raw Ethernet) and by a fake in unit tests.

#include <atomic>
#include <cstdint>

#include "serverlist/wire_word.h"

namespace serverlist {

// Wire records keep their multi-byte fields as byte arrays, most significant
// byte first, so the structs match the wire with no padding.
struct IPXAddress {
  std::uint8_t network[4];
  std::uint8_t node[6];
  std::uint8_t socket[2];
};
static_assert(sizeof(IPXAddress) == 12);

struct IPXHeader {
  std::uint8_t checkSum[2];
  std::uint8_t length[2];
  std::uint8_t transportControl;
  std::uint8_t packetType;
  IPXAddress destination;
  IPXAddress source;
};
static_assert(sizeof(IPXHeader) == 30);

struct ECBFragment {
  void* address;
  std::uint16_t size;
};

// The event control block. Far pointers became native pointers; the field
// names and their order are Novell's. `socketNumber` holds the socket in
// network byte order, as IPXOpenSocket hands it out.
struct ECB {
  void* linkAddress;
  void* ESRAddress;
  std::uint8_t inUseFlag;  // non-zero while the driver holds the block
  std::uint8_t completionCode;
  std::uint16_t socketNumber;
  std::uint8_t IPXWorkspace[4];
  std::uint8_t driverWorkspace[12];
  std::uint8_t immediateAddress[6];
  std::uint16_t fragmentCount;
  ECBFragment fragmentDescriptor[2];
};

// The driver releases a block from another thread, as the DOS driver did from
// its interrupt handler; both sides go through these so that every test of
// the flag reads it afresh and sees the data written before it cleared.
inline std::uint8_t InUse(const ECB& ecb) {
  return std::atomic_ref<const std::uint8_t>(ecb.inUseFlag).load(std::memory_order_acquire);
}
inline void SetInUse(ECB& ecb, std::uint8_t value) {
  std::atomic_ref<std::uint8_t>(ecb.inUseFlag).store(value, std::memory_order_release);
}

// Completion codes (ECB.completionCode) and IPXInitialize's answer.
inline constexpr std::uint8_t kIpxSuccess = 0x00;
inline constexpr std::uint8_t kIpxCancelled = 0xFC;
// A received packet longer than the listen's fragments, and a send whose
// fragments make no IPX packet.
inline constexpr std::uint8_t kIpxPacketOverflow = 0xFD;
// A send the network did not take, and a listen on a socket that is not open.
inline constexpr std::uint8_t kIpxHardwareFailure = 0xFF;
inline constexpr std::uint8_t kIpxNotInstalled = 0xF0;
// IPXOpenSocket's failures.
inline constexpr std::uint8_t kIpxSocketTableFull = 0xFE;
inline constexpr std::uint8_t kIpxSocketAlreadyOpen = 0xFF;

class IpxDriver {
 public:
  virtual ~IpxDriver() = default;
  // 0 when a network can be reached, kIpxNotInstalled otherwise. Without a
  // successful initialisation every other call does nothing.
  virtual std::uint8_t IPXInitialize() = 0;
  // *socket holds 0 (pick a free dynamic socket) or a socket in network order;
  // the chosen socket is written back in network order.
  virtual std::uint8_t IPXOpenSocket(std::uint16_t* socket, std::uint8_t longevity) = 0;
  virtual void IPXCloseSocket(std::uint16_t socket) = 0;
  virtual void IPXListenForPacket(ECB* ecb) = 0;
  virtual void IPXSendPacket(ECB* ecb) = 0;
  virtual std::uint8_t IPXCancelEvent(ECB* ecb) = 0;
  // Lets the driver work; returns at once when it has released a block since
  // the last call, else after a short wait, so a polling caller spends no CPU.
  virtual void IPXRelinquishControl() = 0;
  // Not one of Novell's calls: on this host a relinquish waits, and this
  // bounds the wait. From now on a wait ends no later than the moment the
  // calendar clock (Clock::NowSeconds) turns to `second`; once it reads
  // `second` or later, a relinquish returns at once. A driver that never
  // waits long has nothing to do here.
  virtual void LimitRelinquishUntil(std::int32_t second) { static_cast<void>(second); }

  // The program is ending: its short-lived sockets close and their listens
  // are withdrawn, as the DOS driver did when a program exited. After this
  // the driver touches none of the program's blocks.
  virtual void EndOfProgram() = 0;
};

}  // namespace serverlist
