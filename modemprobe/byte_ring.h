#pragma once
// A fixed ring of bytes with a count: the receive and transmit buffers.

#include <array>
#include <cstddef>
#include <cstdint>

namespace modemprobe {

template <size_t N>
class ByteRing {
 public:
  bool empty() const { return count_ == 0; }
  bool full() const { return count_ == N; }
  size_t size() const { return count_; }
  void clear() { head_ = count_ = 0; }
  void push(uint8_t byte) {
    data_[(head_ + count_) % N] = byte;
    ++count_;
  }
  uint8_t pop() {
    const uint8_t byte = data_[head_];
    head_ = (head_ + 1) % N;
    --count_;
    return byte;
  }

 private:
  std::array<uint8_t, N> data_{};
  size_t head_ = 0;
  size_t count_ = 0;
};

}  // namespace modemprobe
