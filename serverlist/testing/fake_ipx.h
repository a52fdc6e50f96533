#pragma once
// Fakes for SRVLIST's unit tests: an IPX driver that records every call and
// lets a test hand packets to posted listens, a settable clock and console,
// and SAPOUT.TXT in memory.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "serverlist/ipx.h"
#include "serverlist/srvlist.h"

namespace serverlist {

class FakeIpxDriver final : public IpxDriver {
 public:
  std::uint8_t init_result = 0;
  std::uint8_t open_result = 0;
  std::uint16_t assigned_socket = NWWORDSWAP(0x4000);
  std::uint8_t send_completion = 0;
  std::function<void()> on_relinquish;  // the test's hook into the wait

  std::vector<std::string> calls;
  std::deque<ECB*> listens;        // posted and not yet released, oldest first
  std::vector<std::uint8_t> sent;  // the bytes of the last send

  std::uint8_t IPXInitialize() override {
    calls.push_back("init");
    return init_result;
  }
  std::uint8_t IPXOpenSocket(std::uint16_t* socket, std::uint8_t longevity) override {
    calls.push_back("open " + std::to_string(*socket) + " " + std::to_string(longevity));
    if (open_result == 0) *socket = assigned_socket;
    return open_result;
  }
  void IPXCloseSocket(std::uint16_t socket) override { calls.push_back("close " + std::to_string(socket)); }
  void IPXListenForPacket(ECB* ecb) override {
    calls.push_back("listen " + std::to_string(SlotOf(ecb)));
    SetInUse(*ecb, 0xFE);
    listens.push_back(ecb);
  }
  void IPXSendPacket(ECB* ecb) override {
    calls.push_back("send");
    sent.clear();
    for (int i = 0; i < ecb->fragmentCount; ++i) {
      const auto* bytes = static_cast<const std::uint8_t*>(ecb->fragmentDescriptor[i].address);
      sent.insert(sent.end(), bytes, bytes + ecb->fragmentDescriptor[i].size);
    }
    ecb->completionCode = send_completion;
    SetInUse(*ecb, 0);
  }
  std::uint8_t IPXCancelEvent(ECB* ecb) override {
    calls.push_back("cancel " + std::to_string(SlotOf(ecb)));
    std::erase(listens, ecb);
    ecb->completionCode = 0xFC;
    SetInUse(*ecb, 0);
    return 0;
  }
  void EndOfProgram() override {
    calls.push_back("end");
    listens.clear();
  }
  void IPXRelinquishControl() override {
    ++relinquishes;
    if (on_relinquish) on_relinquish();
  }
  void LimitRelinquishUntil(std::int32_t second) override { relinquish_limits.push_back(second); }
  std::vector<std::int32_t> relinquish_limits;  // every limit, in order

  // Copies `data` (header and SAP data) into the oldest listen and releases it.
  void Deliver(const std::vector<std::uint8_t>& data) {
    ECB* ecb = listens.front();
    listens.pop_front();
    std::size_t offset = 0;
    for (int i = 0; i < ecb->fragmentCount && offset < data.size(); ++i) {
      const std::size_t n = std::min<std::size_t>(ecb->fragmentDescriptor[i].size, data.size() - offset);
      std::memcpy(ecb->fragmentDescriptor[i].address, data.data() + offset, n);
      offset += n;
    }
    SetInUse(*ecb, 0);
  }
  // Releases the listen of one slot (by the slot's place in memory) with `data`.
  void DeliverToSlot(int slot, const std::vector<std::uint8_t>& data) {
    for (auto it = listens.begin(); it != listens.end(); ++it) {
      if (SlotOf(*it) != slot) continue;
      std::rotate(listens.begin(), it, it + 1);
      Deliver(data);
      return;
    }
  }

  int relinquishes = 0;
  const ECB* first_slot = nullptr;  // set by the first listen: slot numbers count from it

 private:
  int SlotOf(const ECB* ecb) {
    if (first_slot == nullptr) first_slot = ecb;
    return static_cast<int>(ecb - first_slot);
  }
};

class FakeClock final : public Clock {
 public:
  std::function<std::int32_t()> next = [this] { return now; };
  std::int32_t now = 1000;
  int readings = 0;
  std::int32_t NowSeconds() override {
    ++readings;
    return next();
  }
};

class FakeConsole final : public Console {
 public:
  bool key = false;
  bool abort = false;
  int key_tests = 0;
  std::string shown;
  bool KeyWaiting() override {
    ++key_tests;
    return key;
  }
  bool AbortRequested() override { return abort; }
  void ShowAt(int row, int column, std::string_view text) override {
    shown.assign("(").append(std::to_string(row)).append(",").append(std::to_string(column)).append(")").append(text);
  }
};

// SAPOUT.TXT in memory. The disk holds `capacity` bytes; a line that does not
// fit fails with `error` and, like every later call, leaves the text alone.
struct FakeOutput {
  std::string text;
  std::size_t capacity = std::string::npos;
  int error = 28;  // ENOSPC
  bool closed = false;
  int flushes = 0;
};

class FakeOutputFile final : public OutputFile {
 public:
  explicit FakeOutputFile(FakeOutput& output) : output_(output) {}
  int WriteLine(std::string_view line) override {
    if (failed_ || output_.text.size() + line.size() > output_.capacity) {
      failed_ = true;
      return output_.error;
    }
    output_.text += line;
    return 0;
  }
  int Flush() override {
    ++output_.flushes;
    return failed_ ? output_.error : 0;
  }
  int Close() override {
    output_.closed = true;
    return failed_ ? output_.error : 0;
  }

 private:
  FakeOutput& output_;
  bool failed_ = false;
};

}  // namespace serverlist
