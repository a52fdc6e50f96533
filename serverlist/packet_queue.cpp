#include "serverlist/packet_queue.h"

#include <cassert>
#include <cstring>

namespace serverlist {
namespace {

constexpr std::size_t kLengthBytes = 2;

}  // namespace

// Not zeroed: pages the queue never reaches take no memory.
PacketQueue::PacketQueue(std::size_t capacity_bytes)
    : ring_(std::make_unique_for_overwrite<std::uint8_t[]>(capacity_bytes)), capacity_(capacity_bytes) {}

bool PacketQueue::Push(std::span<const std::uint8_t> packet) {
  assert(packet.size() < kWrapMark);
  const std::size_t need = kLengthBytes + packet.size();
  std::size_t at = tail_;
  if (count_ == 0) {
    head_ = tail_ = at = 0;
    if (need > capacity_) return false;
  } else if (tail_ > head_) {
    // Free: the end of the block, then its start up to the oldest record.
    // The write position never catches up with the oldest record, so equal
    // positions always mean an empty queue.
    if (need > capacity_ - tail_) {
      if (need >= head_) return false;
      if (capacity_ - tail_ >= kLengthBytes) std::memcpy(&ring_[tail_], &kWrapMark, kLengthBytes);
      at = 0;
    }
  } else if (need >= head_ - tail_) {
    return false;
  }
  const std::uint16_t length = static_cast<std::uint16_t>(packet.size());
  std::memcpy(&ring_[at], &length, kLengthBytes);
  if (!packet.empty()) std::memcpy(&ring_[at + kLengthBytes], packet.data(), packet.size());
  tail_ = at + need;
  ++count_;
  return true;
}

std::size_t PacketQueue::FrontRecord() const {
  if (capacity_ - head_ < kLengthBytes) return 0;
  std::uint16_t length;
  std::memcpy(&length, &ring_[head_], kLengthBytes);
  return length == kWrapMark ? 0 : head_;
}

std::span<const std::uint8_t> PacketQueue::Front() const {
  if (count_ == 0) return {};
  const std::size_t at = FrontRecord();
  std::uint16_t length;
  std::memcpy(&length, &ring_[at], kLengthBytes);
  return {&ring_[at + kLengthBytes], length};
}

void PacketQueue::Pop() {
  if (count_ == 0) return;
  const std::size_t at = FrontRecord();
  std::uint16_t length;
  std::memcpy(&length, &ring_[at], kLengthBytes);
  head_ = at + kLengthBytes + length;
  if (--count_ == 0) head_ = tail_ = 0;
}

}  // namespace serverlist
