#pragma once
// Whole packets waiting, in arrival order, for a listen to take them: one
// block of memory used as a ring, each packet kept at its own length. When
// the block is full a packet that arrives is dropped, as a network card
// drops frames its buffers cannot hold; nothing grows.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace serverlist {

class PacketQueue {
 public:
  // Packets up to 65534 bytes; `capacity_bytes` holds them and two bytes each.
  explicit PacketQueue(std::size_t capacity_bytes);

  // Appends a copy of `packet`; false (and nothing kept) when there is no room.
  bool Push(std::span<const std::uint8_t> packet);
  // The oldest packet; empty when none waits.
  std::span<const std::uint8_t> Front() const;
  void Pop();
  bool Empty() const { return count_ == 0; }
  std::size_t Count() const { return count_; }

 private:
  static constexpr std::uint16_t kWrapMark = 0xFFFF;
  // Where the oldest packet's record starts, past a wrap mark.
  std::size_t FrontRecord() const;

  std::unique_ptr<std::uint8_t[]> ring_;
  std::size_t capacity_;
  std::size_t head_ = 0;  // the oldest record
  std::size_t tail_ = 0;  // where the next record goes
  std::size_t count_ = 0;
};

}  // namespace serverlist
