#pragma once
// The IPX calls over one IpxLink, as Novell's driver offered them: sockets,
// listens queued per socket in the order posted, sends, cancels. A delivery
// thread stands in for the driver's interrupt handler: it takes packets from
// the link only while a listen is posted (a burst waits in the link's buffer
// meanwhile), copies each into the fragments of the oldest listen on its
// socket and then clears that ECB's inUseFlag.
//
// Nothing is allocated after IPXInitialize: listens are chained through the
// ECBs' own linkAddress, and the packet buffers are members.

#include <array>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <thread>

#include "serverlist/ipx.h"
#include "serverlist/ipx_link.h"

namespace serverlist {

class LinkDriver final : public IpxDriver {
 public:
  explicit LinkDriver(std::unique_ptr<IpxLink> link);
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
  void EndOfProgram() override;

  // Why IPXInitialize answered F0h, when the link would not open.
  const hostio::Status& LinkOpenStatus() const { return link_open_status_; }

  // The longest a RelinquishControl waits when nothing happens.
  static constexpr std::chrono::milliseconds kRelinquishWait{40};
  static constexpr std::size_t kMaxSockets = 16;
  static constexpr std::size_t kMaxPacket = 2048;

 private:
  void DeliveryLoop();
  // Hands a received packet to the oldest listen on its socket. False when no
  // listen is posted there (the packet is kept for the next one).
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
  std::condition_variable listen_posted_;
  std::condition_variable released_;
  bool stopping_ = false;
  std::array<std::uint16_t, kMaxSockets> sockets_ = {};  // network order; 0 = free
  std::uint16_t next_dynamic_ = 0x4000;
  ECB* listens_head_ = nullptr;  // FIFO through ECB::linkAddress
  ECB* listens_tail_ = nullptr;
  std::uint64_t releases_ = 0;
  std::uint64_t releases_seen_ = 0;

  // Owned by the delivery thread, except `held_*`, which is guarded by mutex_.
  std::array<std::uint8_t, kMaxPacket> receive_buffer_ = {};
  std::size_t held_length_ = 0;  // a received packet still waiting for a listen

  std::array<std::uint8_t, kMaxPacket> send_buffer_ = {};  // main line only
  std::thread delivery_;
};

}  // namespace serverlist
