#pragma once
// One attachment to an IPX network that moves whole IPX packets (the 30-byte
// header first). Implemented by TunnelLink (IPX in UDP, as DOSBox's ipxnet
// speaks it), EthernetLink (raw frames through AF_PACKET) and a fake in unit
// tests. LinkDriver builds the IPX calls on top of it; the test peers in
// tools/ use it directly.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>

#include "hostio/status.h"
#include "serverlist/ipx.h"

namespace serverlist {

class IpxLink {
 public:
  virtual ~IpxLink() = default;

  // Reaches the network (for the tunnel: registers with the server, waiting
  // about a second for its answer). Nothing else works before it succeeds.
  virtual hostio::Status Open() = 0;
  // This station's network and node as the network knows them (socket 0).
  virtual IPXAddress LocalAddress() const = 0;
  // Sends one packet; the caller has filled in the whole header.
  virtual hostio::Status Send(std::span<const std::uint8_t> packet) = 0;
  // Waits up to `timeout` for one packet addressed to this station (or a
  // broadcast) and copies it, cut to the buffer, into `buffer`. Returns its
  // full length (which may exceed the buffer), or 0 on time-out or Wake().
  // Frames that carry no IPX packet are skipped.
  virtual std::size_t Receive(std::span<std::uint8_t> buffer, std::chrono::milliseconds timeout) = 0;
  struct Received {
    std::span<std::uint8_t> buffer;
    std::size_t length = 0;  // as Receive returns it
  };
  // Waits up to `timeout` for packets like Receive, then takes every packet
  // already waiting, up to packets.size(), without waiting again. Returns
  // how many it took; 0 on time-out or Wake(). Links that can take several
  // packets in one call override it.
  virtual std::size_t ReceiveMany(std::span<Received> packets, std::chrono::milliseconds timeout) {
    if (packets.empty()) return 0;
    packets[0].length = Receive(packets[0].buffer, timeout);
    return packets[0].length == 0 ? 0 : 1;
  }
  // Makes a Receive that is waiting in another thread return early.
  virtual void Wake() = 0;
};

}  // namespace serverlist
