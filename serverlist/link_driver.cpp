/*
 * Supplies IPX calls over one IpxLink. IPXInitialize opens the link, makes the queue and receive
 * buffers, and starts a receive thread that takes batches off the link, queues packets meant for
 * this station's open sockets, and hands them to the oldest listen on each socket. Both threads
 * share the socket table, the listen chain through ECB::linkAddress, the queue and a release
 * counter under mutex_. Each release bumps the counter and signals released_, which ends a waiting
 * IPXRelinquishControl early. A send is built and sent on the calling thread, and its block is
 * released before the call returns.
 */
#include "serverlist/link_driver.h"

#include <algorithm>
#include <cstring>

namespace serverlist {
namespace {

// inUseFlag values of Novell's driver.
constexpr std::uint8_t kListening = 0xFE;
// Held only while a send gathers its fragments, since the send completes within the call.
constexpr std::uint8_t kSending = 0xFF;
// IPXCancelEvent's answer for a block that is not in the listen chain, such as a send that has
// already finished.
constexpr std::uint8_t kCannotCancel = 0xF9;

// The receive thread is woken for shutdown, so its waits may be long.
constexpr std::chrono::milliseconds kReceivePoll{1000};

// Copies `data` into the ECB's fragments in order; returns the bytes that fit.
std::size_t Scatter(const ECB& ecb, std::span<const std::uint8_t> data) {
  std::size_t copied = 0;
  // Clamped to the two descriptors, so a larger fragmentCount reads nothing past the array.
  const std::size_t fragments = std::min<std::size_t>(ecb.fragmentCount, std::size(ecb.fragmentDescriptor));
  for (std::size_t i = 0; i < fragments && copied < data.size(); ++i) {
    const ECBFragment& fragment = ecb.fragmentDescriptor[i];
    // A fragment with no address is skipped, and none of its size is counted.
    if (fragment.address == nullptr) continue;
    const std::size_t n = std::min<std::size_t>(fragment.size, data.size() - copied);
    std::memcpy(fragment.address, data.data() + copied, n);
    copied += n;
  }
  // A total below data.size() tells the caller the packet was cut: 30- and 10-byte fragments take
  // 40 of a 50-byte packet.
  return copied;
}

}  // namespace

std::chrono::nanoseconds RelinquishWait(std::chrono::system_clock::time_point now,
                                        std::optional<std::int32_t> until_second, std::chrono::nanoseconds longest) {
  if (!until_second) return longest;
  using std::chrono::nanoseconds;
  using std::chrono::seconds;
  const nanoseconds since_epoch = std::chrono::duration_cast<nanoseconds>(now.time_since_epoch());
  const seconds whole = std::chrono::floor<seconds>(since_epoch);
  // Only the low 32 bits of the whole seconds are kept, to match a 32-bit calendar reading that
  // wraps.
  const auto reading = static_cast<std::uint32_t>(static_cast<std::int64_t>(whole.count()));
  // The difference is taken modulo 2^32 and read as signed, so until_second counts as the nearest
  // second: a reading of FFFFFFFFh with until 0 gives ahead = 1, not a large negative number.
  const auto ahead = static_cast<std::int32_t>(static_cast<std::uint32_t>(*until_second) - reading);
  if (ahead <= 0) return nanoseconds::zero();
  // The wait runs to the start of the named second, less the fraction already gone: at 1000.985
  // with until 1001 that is 1 s - 0.985 s = 15 ms, and it is never more than longest.
  return std::min(longest, seconds(ahead) - (since_epoch - whole));
}

LinkDriver::LinkDriver(std::unique_ptr<IpxLink> link, std::size_t queue_bytes)
    : link_(std::move(link)), queue_bytes_(queue_bytes) {}

LinkDriver::~LinkDriver() {
  // Only a started receive thread needs stopping. stopping_ is set under the lock, and Wake then
  // ends a ReceiveMany that could otherwise wait up to kReceivePoll before the loop checks it.
  if (!receiver_.joinable()) return;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  link_->Wake();
  receiver_.join();
}

std::uint8_t LinkDriver::IPXInitialize() {
  // A second call succeeds at once without opening the link again.
  if (initialized_) return kIpxSuccess;
  if (!link_) return kIpxNotInstalled;
  link_open_status_ = link_->Open();
  if (!link_open_status_.ok()) return kIpxNotInstalled;
  local_ = link_->LocalAddress();
  queue_ = std::make_unique<PacketQueue>(queue_bytes_);
  // Made here so nothing is allocated after initialisation; each receive batch slot gets its own
  // kMaxPacket bytes.
  receive_buffers_ = std::make_unique_for_overwrite<std::uint8_t[]>(kReceiveBatch * kMaxPacket);
  for (std::size_t i = 0; i < kReceiveBatch; ++i) {
    received_[i].buffer = std::span(receive_buffers_.get() + i * kMaxPacket, kMaxPacket);
  }
  initialized_ = true;
  // Started last, because ReceiveLoop uses the queue, the buffers and local_ set just above.
  receiver_ = std::thread([this] { ReceiveLoop(); });
  return kIpxSuccess;
}

bool LinkDriver::SocketOpenLocked(std::uint16_t socket) const {
  // 0 marks a free slot, so socket 0 never counts as open.
  return socket != 0 && std::find(sockets_.begin(), sockets_.end(), socket) != sockets_.end();
}

std::uint8_t LinkDriver::IPXOpenSocket(std::uint16_t* socket, std::uint8_t /*longevity*/) {
  if (!initialized_) return kIpxNotInstalled;
  std::lock_guard lock(mutex_);
  auto free_slot = std::find(sockets_.begin(), sockets_.end(), std::uint16_t{0});
  // The free-slot test comes first, so a full table answers FEh even for a socket that is already
  // open.
  if (free_slot == sockets_.end()) return kIpxSocketTableFull;
  std::uint16_t chosen = *socket;
  if (chosen == 0) {
    // Dynamic sockets come from 4000h to 7FFFh, as on NetWare.
    do {
      // next_dynamic_ is kept in host order and swapped on the way out, wrapping from 7FFFh back
      // to 4000h. The loop ends because at most 15 sockets are open while a free slot exists.
      chosen = NWWORDSWAP(next_dynamic_);
      next_dynamic_ = next_dynamic_ == 0x7FFF ? 0x4000 : static_cast<std::uint16_t>(next_dynamic_ + 1);
    } while (SocketOpenLocked(chosen));
  } else if (SocketOpenLocked(chosen)) {
    return kIpxSocketAlreadyOpen;
  }
  *free_slot = chosen;
  *socket = chosen;
  return kIpxSuccess;
}

void LinkDriver::IPXCloseSocket(std::uint16_t socket) {
  if (!initialized_) return;
  std::lock_guard lock(mutex_);
  auto slot = std::find(sockets_.begin(), sockets_.end(), socket);
  // Closing a socket that is not open, or socket 0, changes nothing.
  if (socket == 0 || slot == sockets_.end()) return;
  *slot = 0;
  ECB* previous = nullptr;
  for (ECB* ecb = listens_head_; ecb != nullptr;) {
    // The next link is read before UnlinkLocked clears it. previous stays put after a removal
    // because the removed block is no longer its successor; packets already queued for this socket
    // are dropped later by DeliverQueuedLocked.
    ECB* next = static_cast<ECB*>(ecb->linkAddress);
    if (ecb->socketNumber == socket) {
      UnlinkLocked(previous, ecb);
      ReleaseLocked(ecb, kIpxCancelled);
    } else {
      previous = ecb;
    }
    ecb = next;
  }
}

void LinkDriver::IPXListenForPacket(ECB* ecb) {
  if (!initialized_) return;
  std::lock_guard lock(mutex_);
  // The listen is completed at once and never enters the chain.
  if (!SocketOpenLocked(ecb->socketNumber)) {
    ecb->completionCode = kIpxHardwareFailure;  // Novell's code for a socket not open too
    SetInUse(*ecb, 0);
    return;
  }
  // The block becomes the new tail, so its link must end the chain.
  ecb->linkAddress = nullptr;
  SetInUse(*ecb, kListening);
  if (listens_tail_ != nullptr) {
    listens_tail_->linkAddress = ecb;
  } else {
    listens_head_ = ecb;
  }
  listens_tail_ = ecb;
  // A packet already queued for this socket may complete the new listen before this call returns.
  DeliverQueuedLocked();
}

void LinkDriver::IPXSendPacket(ECB* ecb) {
  if (!initialized_) return;
  SetInUse(*ecb, kSending);
  std::size_t length = 0;
  const std::size_t fragments = std::min<std::size_t>(ecb->fragmentCount, std::size(ecb->fragmentDescriptor));
  bool fits = true;
  for (std::size_t i = 0; i < fragments; ++i) {
    const ECBFragment& fragment = ecb->fragmentDescriptor[i];
    // Fragments over 2048 bytes in total fail, and so does anything under a 30-byte header
    // (checked below).
    if (length + fragment.size > send_buffer_.size()) {
      fits = false;
      break;
    }
    if (fragment.size != 0) std::memcpy(send_buffer_.data() + length, fragment.address, fragment.size);
    length += fragment.size;
  }
  if (!fits || length < sizeof(IPXHeader)) {
    ecb->completionCode = kIpxPacketOverflow;  // and for fragments that make no packet
    SetInUse(*ecb, 0);
    return;
  }
  // The driver owns the checksum, the length, the hop count and the source.
  IPXHeader header;
  std::memcpy(&header, send_buffer_.data(), sizeof header);
  // FFFFh in the checksum means none. The length is the gathered total: a 30-byte header and 4
  // data bytes give 0022h.
  header.checkSum[0] = header.checkSum[1] = 0xFF;
  WriteBigEndianWord(header.length, static_cast<std::uint16_t>(length));
  header.transportControl = 0;
  std::memcpy(header.source.network, local_.network, sizeof local_.network);
  std::memcpy(header.source.node, local_.node, sizeof local_.node);
  // The source socket comes from the ECB, so a caller cannot send from a socket other than the
  // block's.
  PutNetworkOrderWord(header.source.socket, ecb->socketNumber);
  std::memcpy(send_buffer_.data(), &header, sizeof header);

  const bool sent = link_->Send(std::span(send_buffer_.data(), length)).ok();
  ecb->completionCode = sent ? kIpxSuccess : kIpxHardwareFailure;
  SetInUse(*ecb, 0);
}

std::uint8_t LinkDriver::IPXCancelEvent(ECB* ecb) {
  if (!initialized_) return kIpxNotInstalled;
  std::lock_guard lock(mutex_);
  ECB* previous = nullptr;
  // Only a listen still in the chain can be withdrawn; one already delivered or released is not
  // found.
  for (ECB* posted = listens_head_; posted != nullptr; posted = static_cast<ECB*>(posted->linkAddress)) {
    if (posted == ecb) {
      UnlinkLocked(previous, ecb);
      ReleaseLocked(ecb, kIpxCancelled);
      return kIpxSuccess;
    }
    previous = posted;
  }
  return kCannotCancel;
}

void LinkDriver::IPXRelinquishControl() {
  if (!initialized_) return;
  // The wait is worked out before locking, so the clock read does not hold mutex_.
  const std::chrono::nanoseconds wait =
      RelinquishWait(std::chrono::system_clock::now(), relinquish_until_second_, kRelinquishWait);
  std::unique_lock lock(mutex_);
  if (wait > std::chrono::nanoseconds::zero()) {
    // Comparing counters instead of waiting for a fresh notify means a release made between two
    // relinquishes still ends the next one at once.
    released_.wait_for(lock, wait, [this] { return releases_ != releases_seen_ || stopping_; });
  }
  releases_seen_ = releases_;
}

void LinkDriver::EndOfProgram() {
  if (!initialized_) return;
  // The table is copied under the lock and closed outside it, because IPXCloseSocket takes the
  // non-recursive mutex_ itself.
  std::array<std::uint16_t, kMaxSockets> open;
  {
    std::lock_guard lock(mutex_);
    open = sockets_;
  }
  for (std::uint16_t socket : open) {
    if (socket != 0) IPXCloseSocket(socket);
  }
}

void LinkDriver::UnlinkLocked(ECB* previous, ECB* ecb) {
  // previous is the block before ecb, or null when ecb is the head; the tail moves back when the
  // last block goes.
  ECB* next = static_cast<ECB*>(ecb->linkAddress);
  if (previous != nullptr) {
    previous->linkAddress = next;
  } else {
    listens_head_ = next;
  }
  if (listens_tail_ == ecb) listens_tail_ = previous;
  ecb->linkAddress = nullptr;
}

void LinkDriver::ReleaseLocked(ECB* ecb, std::uint8_t completion_code) {
  // The code is written before the flag clears with release ordering, so a reader that sees 0 also
  // sees the code and the copied data.
  ecb->completionCode = completion_code;
  SetInUse(*ecb, 0);
  ++releases_;
  released_.notify_all();
}

bool LinkDriver::AddressedToUs(const IPXHeader& header) const {
  // Only the node is compared; the destination network is not checked.
  static constexpr std::uint8_t kBroadcast[4] = {0xFF, 0xFF, 0xFF, 0xFF};
  // ipxnet marks a broadcast by its first four node bytes.
  return std::memcmp(header.destination.node, kBroadcast, sizeof kBroadcast) == 0 ||
         std::memcmp(header.destination.node, local_.node, sizeof local_.node) == 0;
}

bool LinkDriver::DeliverLocked(std::span<const std::uint8_t> packet) {
  IPXHeader header;
  std::memcpy(&header, packet.data(), sizeof header);
  const std::uint16_t socket = NetworkOrderWord(header.destination.socket);
  ECB* previous = nullptr;
  // Listens are appended at the tail, so the first match is the oldest on the socket. Unlinking is
  // safe here because the loop returns right after.
  for (ECB* ecb = listens_head_; ecb != nullptr; ecb = static_cast<ECB*>(ecb->linkAddress)) {
    if (ecb->socketNumber != socket) {
      previous = ecb;
      continue;
    }
    UnlinkLocked(previous, ecb);
    const std::size_t copied = Scatter(*ecb, packet);
    std::memcpy(ecb->immediateAddress, header.source.node, sizeof ecb->immediateAddress);
    ReleaseLocked(ecb, copied < packet.size() ? kIpxPacketOverflow : kIpxSuccess);
    return true;
  }
  return false;
}

std::uint64_t LinkDriver::Dropped() {
  std::lock_guard lock(mutex_);
  return dropped_;
}

void LinkDriver::QueueLocked(std::span<const std::uint8_t> packet) {
  IPXHeader header;
  std::memcpy(&header, packet.data(), sizeof header);
  // Packets for another station or for a socket that is not open are never queued; a full queue
  // drops the packet and counts it.
  if (!AddressedToUs(header) || !SocketOpenLocked(NetworkOrderWord(header.destination.socket))) return;
  if (!queue_->Push(packet)) ++dropped_;
}

void LinkDriver::DeliverQueuedLocked() {
  while (!queue_->Empty()) {
    const std::span<const std::uint8_t> packet = queue_->Front();
    IPXHeader header;
    std::memcpy(&header, packet.data(), sizeof header);
    // A packet for a socket closed since it came is dropped.
    if (SocketOpenLocked(NetworkOrderWord(header.destination.socket)) && !DeliverLocked(packet)) return;
    queue_->Pop();
  }
}

void LinkDriver::ReceiveLoop() {
  for (;;) {
    // The wait happens outside the lock, so the main line is never blocked while the link is idle;
    // a batch that arrives together with a stop request is discarded.
    const std::size_t count = link_->ReceiveMany(received_, kReceivePoll);
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    for (std::size_t i = 0; i < count; ++i) {
      const std::size_t length = received_[i].length;
      if (length < sizeof(IPXHeader)) continue;  // a runt
      const std::uint8_t* bytes = received_[i].buffer.data();
      // The length field sits at header bytes 2-3, most significant byte first.
      const std::size_t stated = ReadBigEndianWord(bytes + 2);
      // A length field below a header marks garbage. One beyond what arrived
      // is a packet cut on the way (DOSBox's server cuts datagrams past 1424
      // bytes): it is delivered as far as it came, like one longer than our
      // buffer.
      if (stated < sizeof(IPXHeader)) continue;
      // The packet is kept at the smallest of its stated length, what arrived and kMaxPacket: a
      // header stating 1500 with 36 bytes arrived keeps 36.
      QueueLocked(std::span(bytes, std::min({stated, length, kMaxPacket})));
    }
    // Runs after every batch, including an empty one after a time-out, so queued packets reach
    // listens posted since.
    DeliverQueuedLocked();
  }
}

}  // namespace serverlist
