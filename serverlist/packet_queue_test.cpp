#include "serverlist/packet_queue.h"

#include <gtest/gtest.h>

#include <deque>
#include <random>
#include <vector>

namespace serverlist {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes PacketOf(std::size_t size, std::uint8_t fill) { return Bytes(size, fill); }

TEST(PacketQueueTest, GivesPacketsBackInArrivalOrderAcrossTheEndOfItsBlock) {
  // Sizes that leave every kind of remainder at the end of the block: none,
  // too little for a length, room for a length but not the packet.
  for (std::size_t capacity : {64, 65, 66, 67, 100}) {
    SCOPED_TRACE(capacity);
    PacketQueue queue(capacity);
    std::deque<Bytes> expected;
    std::mt19937 random(7);
    std::uint8_t fill = 0;
    for (int step = 0; step < 2000; ++step) {
      if (random() % 2 == 0) {
        Bytes packet = PacketOf(random() % 30, ++fill);
        if (queue.Push(packet)) expected.push_back(packet);
      } else if (!expected.empty()) {
        const auto front = queue.Front();
        ASSERT_EQ(Bytes(front.begin(), front.end()), expected.front());
        queue.Pop();
        expected.pop_front();
      }
      ASSERT_EQ(queue.Count(), expected.size());
    }
  }
}

TEST(PacketQueueTest, DropsWhatArrivesWhenFullAndTakesAgainOnceEmptied) {
  PacketQueue queue(100);
  int kept = 0;
  while (queue.Push(PacketOf(20, static_cast<std::uint8_t>(kept)))) ++kept;
  EXPECT_EQ(kept, 4);  // 22 bytes each
  EXPECT_FALSE(queue.Push(PacketOf(20, 99)));
  EXPECT_EQ(queue.Front()[0], 0) << "a dropped packet displaced an older one";
  while (!queue.Empty()) queue.Pop();
  EXPECT_TRUE(queue.Push(PacketOf(98, 1)));
  EXPECT_FALSE(PacketQueue(10).Push(PacketOf(9, 1)));
}

}  // namespace
}  // namespace serverlist
