#include "serverlist/srvlist.h"

#include <cstring>

namespace serverlist {
namespace {

constexpr int kSlots = 10;
constexpr int kEntriesPerReply = 7;
// The collection runs until a pass starts more than this many seconds after
// it began.
constexpr std::int32_t kCollectSeconds = 10;

// SAPOUT.TXT is a DOS text file: every line ends with CR LF.
constexpr char kEol[] = "\r\n";

void WriteLine(std::FILE* fn, const char* text) {
  std::fputs(text, fn);
  std::fputs(kEol, fn);
}

void SetWord(std::uint8_t (&field)[2], std::uint16_t network_order_value) {
  field[0] = static_cast<std::uint8_t>(network_order_value >> 8);
  field[1] = static_cast<std::uint8_t>(network_order_value);
}

// Reads a wire word the way the PC did: through its own word layout.
std::uint16_t PcWord(const std::uint8_t (&field)[2]) {
  std::uint16_t word;
  std::memcpy(&word, field, sizeof word);
  return word;
}

void ArmSlot(ECB& ecb, IPXHeader& header, SAP_DATA& data, std::uint16_t socket) {
  header.packetType = 4;
  SetWord(header.length, sizeof(IPXHeader));
  ecb.ESRAddress = nullptr;
  ecb.socketNumber = socket;
  ecb.fragmentCount = 2;
  ecb.fragmentDescriptor[0] = {&header, sizeof(IPXHeader)};
  ecb.fragmentDescriptor[1] = {&data, sizeof(SAP_DATA)};
}

std::int32_t SecondsBetween(std::int32_t from, std::int32_t to) {
  // Unsigned arithmetic: a clock that jumps far cannot overflow.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(to) - static_cast<std::uint32_t>(from));
}

}  // namespace

void WriteServerLine(std::FILE* fn, const SAP_RECORD& entry) {
  // The reader takes one line per entry, so a name byte that would end the
  // line is written as '?'. Everything else stands as it came.
  char name[sizeof entry.serverName + 1];
  std::size_t length = 0;
  for (; length < sizeof entry.serverName && entry.serverName[length] != 0; ++length) {
    const char c = static_cast<char>(entry.serverName[length]);
    name[length] = (c == '\r' || c == '\n') ? '?' : c;
  }
  name[length] = '\0';
  std::fprintf(fn, "\"%s\",", name);

  const std::uint8_t* net = entry.network;
  const std::uint8_t* node = entry.node;
  std::fprintf(fn, "\"%02X%02X%02X%02X:%02X%02X%02X%02X%02X%02X:%04X\",", net[0], net[1], net[2], net[3], node[0],
               node[1], node[2], node[3], node[4], node[5], PcWord(entry.sock));
  std::fprintf(fn, "\"%d\"%s", static_cast<std::int16_t>(NWWORDSWAP(PcWord(entry.intNetworks))), kEol);
}

bool CheckWordGiven(int argc, const char* const argv[]) {
  return argc >= 2 && std::strcmp(argv[1], checkwrd) == 0;
}

int RunSrvlist(int argc, const char* const argv[], SrvlistHost& host) {
  IpxDriver& ipx = host.ipx;

  if (!CheckWordGiven(argc, argv)) return 0;

  // Working storage: everything the run needs lives here from start to end.
  std::FILE* fn = nullptr;
  std::uint16_t Socket = 0;
  const std::uint16_t sapSocket = NWWORDSWAP(0x0452);
  IPXHeader rHeader[kSlots] = {};
  SAP_DATA sapInfo[kSlots] = {};
  ECB rECB[kSlots] = {};
  IPXHeader sHeader = {};
  QUERY_PACKET qPacket = {};
  ECB sECB = {};
  std::int32_t SecsStart = 0;
  std::int32_t SecsNow = 0;
  std::int32_t SecsElap = 0;
  std::int16_t ccode = 0;
  std::uint16_t ecbNum = 0;
  std::int16_t cnt = 0;

  int create_error = 0;
  fn = host.create_output(&create_error);
  if (fn == nullptr) {
    char message[80];
    std::snprintf(message, sizeof message, "ERROR - FILE ERROR NUMBER %d - Contact Tech Support !", create_error);
    host.console.ShowAt(5, 24, message);
    return 1;
  }
  WriteLine(fn, "\"CONTROL\"");

  // Declared after the storage, so it runs before the storage goes: the
  // driver lets go of listens still posted (after a failed send) first.
  struct ProgramEnd {
    IpxDriver& ipx;
    ~ProgramEnd() { ipx.EndOfProgram(); }
  } program_end{ipx};

  ccode = ipx.IPXInitialize();
  if (ccode != 0) {
    std::fprintf(fn, "\"ERROR\",\" - IPX INITIALIZATION CODE %4x\"%s", static_cast<unsigned>(ccode), kEol);
    std::fclose(fn);
    return 1;
  }

  for (SAP_DATA& data : sapInfo) data = SAP_DATA{};

  ccode = ipx.IPXOpenSocket(&Socket, 0);
  if (ccode != 0) {
    std::fprintf(fn, "\"ERROR\",\" - IPX OPEN SOCKET FAILED %04x\"%s", static_cast<unsigned>(ccode), kEol);
    std::fclose(fn);
    return 1;
  }

  for (ecbNum = 0; ecbNum < kSlots; ++ecbNum) {
    ArmSlot(rECB[ecbNum], rHeader[ecbNum], sapInfo[ecbNum], Socket);
    ipx.IPXListenForPacket(&rECB[ecbNum]);
  }

  sHeader.packetType = 4;
  SetWord(sHeader.length, sizeof(IPXHeader));
  std::memset(sHeader.destination.network, 0x00, sizeof sHeader.destination.network);
  std::memset(sHeader.destination.node, 0xFF, sizeof sHeader.destination.node);
  std::memcpy(sHeader.destination.socket, &sapSocket, sizeof sapSocket);
  SetWord(qPacket.queryType, 1);   // General Service Query
  SetWord(qPacket.serverType, 4);  // file server
  sECB.ESRAddress = nullptr;
  SetInUse(sECB, 0);
  sECB.socketNumber = Socket;
  std::memset(sECB.immediateAddress, 0xFF, sizeof sECB.immediateAddress);
  sECB.fragmentCount = 2;
  sECB.fragmentDescriptor[0] = {&sHeader, sizeof sHeader};
  sECB.fragmentDescriptor[1] = {&qPacket, sizeof qPacket};

  ipx.IPXSendPacket(&sECB);
  while (InUse(sECB) != 0) ipx.IPXRelinquishControl();
  if (sECB.completionCode != 0) {
    WriteLine(fn, "\"ERROR\",\" - SEND PACKET FAILED\"");
    std::fclose(fn);
    return 1;
  }

  SecsStart = host.clock.NowSeconds();
  while (SecsElap <= kCollectSeconds) {
    SecsNow = host.clock.NowSeconds();
    for (ecbNum = 0; ecbNum < kSlots; ++ecbNum) {
      if (InUse(rECB[ecbNum]) != 0) {
        if (host.console.KeyWaiting()) {
          for (ECB& ecb : rECB) ipx.IPXCancelEvent(&ecb);
          ipx.IPXCloseSocket(Socket);
          std::fclose(fn);
          return 1;
        }
        ipx.IPXRelinquishControl();
        continue;
      }
      for (cnt = 0; cnt < kEntriesPerReply; ++cnt) {
        if (sapInfo[ecbNum].rec[cnt].serverName[0] != 0) WriteServerLine(fn, sapInfo[ecbNum].rec[cnt]);
      }
      rECB[ecbNum] = ECB{};
      sapInfo[ecbNum] = SAP_DATA{};
      ArmSlot(rECB[ecbNum], rHeader[ecbNum], sapInfo[ecbNum], Socket);
      ipx.IPXListenForPacket(&rECB[ecbNum]);
    }
    SecsElap = SecondsBetween(SecsStart, SecsNow);
  }

  for (ECB& ecb : rECB) ipx.IPXCancelEvent(&ecb);
  ipx.IPXCloseSocket(Socket);
  std::fclose(fn);
  return 0;
}

}  // namespace serverlist
