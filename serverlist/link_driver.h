#pragma once
// The IPX calls over one IpxLink, as Novell's driver offered them: sockets,
// listens queued per socket in the order posted, sends, cancels. A receive
// thread stands in for the driver's interrupt handler: it takes packets off
// the link as fast as they come, so that a burst cannot overflow the
// system's socket buffer, and keeps those for an open socket in a bounded
// queue. A queued packet is copied into the fragments of the oldest listen
// on its socket as soon as there is one (at once when a listen is posted);
// then that ECB's inUseFlag clears.
//
// Nothing is allocated after IPXInitialize: listens are chained through the
// ECBs' own linkAddress, and the queue and receive buffers are made there.

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <thread>

#include "hostio/status.h"
#include "serverlist/ipx.h"
#include "serverlist/ipx_link.h"
#include "serverlist/packet_queue.h"

namespace serverlist {

// How long a relinquish at calendar time `now` may wait: `longest`, cut at
// the moment the calendar clock turns to `until_second`, and nothing once it
// has. The clock's seconds are 32 bits that may wrap; `until_second` is
// taken as the nearest second of that reading.
std::chrono::nanoseconds RelinquishWait(std::chrono::system_clock::time_point now,
                                        std::optional<std::int32_t> until_second, std::chrono::nanoseconds longest);

class LinkDriver final : public IpxDriver {
 public:
  // `queue_bytes`: room for packets waiting for a listen.
  explicit LinkDriver(std::unique_ptr<IpxLink> link, std::size_t queue_bytes = kQueueBytes);
  ~LinkDriver() override;
  LinkDriver(const LinkDriver&) = delete;
  LinkDriver& operator=(const LinkDriver&) = delete;

  std::uint8_t IPXInitialize() override;
  std::uint8_t IPXOpenSocket(std::uint16_t* socket, std::uint8_t longevity) override;
  void IPXCloseSocket(std::uint16_t socket) override;
  void IPXListenForPacket(ECB* ecb) override;
  void IPXSendPacket(ECB* ecb) override;
  std::uint8_t IPXCancelEvent(ECB* ecb) override;
  void IPXRelinquishControl() override;
  void LimitRelinquishUntil(std::int32_t second) override { relinquish_until_second_ = second; }
  void EndOfProgram() override;

  // Why IPXInitialize answered F0h, when the link would not open.
  const hostio::Status& LinkOpenStatus() const { return link_open_status_; }

  // The longest a RelinquishControl waits when nothing happens.
  static constexpr std::chrono::milliseconds kRelinquishWait{40};
  static constexpr std::size_t kMaxSockets = 16;
  static constexpr std::size_t kMaxPacket = 2048;
  // 128 MiB: a burst of 100,000 full replies fits more than twice over.
  static constexpr std::size_t kQueueBytes = std::size_t{128} << 20;
  // Packets taken off the link in one call.
  static constexpr std::size_t kReceiveBatch = 64;

  // Packets dropped because the queue was full.
  std::uint64_t Dropped();

 private:
  void ReceiveLoop();
  // Keeps a packet that came for an open socket of this station.
  void QueueLocked(std::span<const std::uint8_t> packet);
  // Hands queued packets, oldest first, to posted listens until the oldest
  // finds none.
  void DeliverQueuedLocked();
  // Hands a packet to the oldest listen on its socket. False when no listen
  // is posted there.
  bool DeliverLocked(std::span<const std::uint8_t> packet);
  bool AddressedToUs(const IPXHeader& header) const;
  bool SocketOpenLocked(std::uint16_t socket) const;
  void UnlinkLocked(ECB* previous, ECB* ecb);
  void ReleaseLocked(ECB* ecb, std::uint8_t completion_code);

  std::unique_ptr<IpxLink> link_;
  bool initialized_ = false;
  hostio::Status link_open_status_;
  IPXAddress local_ = {};

  std::mutex mutex_;
  std::condition_variable released_;
  bool stopping_ = false;
  std::array<std::uint16_t, kMaxSockets> sockets_ = {};  // network order; 0 = free
  std::uint16_t next_dynamic_ = 0x4000;
  ECB* listens_head_ = nullptr;  // FIFO through ECB::linkAddress
  ECB* listens_tail_ = nullptr;
  std::uint64_t releases_ = 0;
  std::uint64_t releases_seen_ = 0;
  std::optional<std::int32_t> relinquish_until_second_;  // main line only

  std::size_t queue_bytes_;
  std::unique_ptr<PacketQueue> queue_;  // guarded by mutex_
  std::uint64_t dropped_ = 0;           // guarded by mutex_

  // The receive thread's own.
  std::unique_ptr<std::uint8_t[]> receive_buffers_;
  std::array<IpxLink::Received, kReceiveBatch> received_ = {};

  std::array<std::uint8_t, kMaxPacket> send_buffer_ = {};  // main line only
  std::thread receiver_;
};

}  // namespace serverlist
