#include "serverlist/srvlist.h"

#include <cstdio>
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

std::string Line(std::string_view text) { return std::string(text) + kEol; }

void SetWord(std::uint8_t (&field)[2], std::uint16_t network_order_value) {
  field[0] = static_cast<std::uint8_t>(network_order_value >> 8);
  field[1] = static_cast<std::uint8_t>(network_order_value);
}

// A wire word as it lies in memory: network order, whatever the host's.
std::uint16_t InMemory(const std::uint8_t (&field)[2]) {
  std::uint16_t word;
  std::memcpy(&word, field, sizeof word);
  return word;
}

// The socket is printed as the PC read it, through its own word layout: the
// first byte received is the low byte, on every host.
unsigned LowByteFirst(const std::uint8_t (&field)[2]) { return field[0] | static_cast<unsigned>(field[1]) << 8; }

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

// The one message SRVLIST shows: SAPOUT.TXT cannot be created, or cannot be
// written to the end.
int FileError(Console& console, int error) {
  char message[80];
  std::snprintf(message, sizeof message, "ERROR - FILE ERROR NUMBER %d - Contact Tech Support !", error);
  console.ShowAt(5, 24, message);
  return 1;
}

// Ends the run after its last line: the file written out and closed.
int Finish(OutputFile& fn, Console& console, int exit_code) {
  if (const int error = fn.Close(); error != 0) return FileError(console, error);
  return exit_code;
}

}  // namespace

std::string_view ServerLine(const SAP_RECORD& entry, ServerLineBuffer& line) {
  // The reader takes one line per entry, so a name byte that would end the
  // line is written as '?', and so is 1Ah, which ends a DOS text file.
  // Everything else stands as it came.
  char name[sizeof entry.serverName + 1];
  std::size_t length = 0;
  for (; length < sizeof entry.serverName && entry.serverName[length] != 0; ++length) {
    const char c = static_cast<char>(entry.serverName[length]);
    name[length] = (c == '\r' || c == '\n' || c == '\x1A') ? '?' : c;
  }
  name[length] = '\0';

  const std::uint8_t* net = entry.network;
  const std::uint8_t* node = entry.node;
  const int length_written =
      std::snprintf(line.data(), line.size(), "\"%s\",\"%02X%02X%02X%02X:%02X%02X%02X%02X%02X%02X:%04X\",\"%d\"%s",
                    name, net[0], net[1], net[2], net[3], node[0], node[1], node[2], node[3], node[4], node[5],
                    LowByteFirst(entry.sock), static_cast<std::int16_t>(NWWORDSWAP(InMemory(entry.intNetworks))), kEol);
  return std::string_view(line.data(), static_cast<std::size_t>(length_written));
}

bool CheckWordGiven(int argc, const char* const argv[]) {
  return argc >= 2 && std::strcmp(argv[1], checkwrd) == 0;
}

int RunSrvlist(int argc, const char* const argv[], SrvlistHost& host) {
  IpxDriver& ipx = host.ipx;

  if (!CheckWordGiven(argc, argv)) return 0;

  // Working storage: everything the run needs lives here from start to end.
  std::unique_ptr<OutputFile> fn;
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
  ServerLineBuffer line;
  Console& console = host.console;

  int create_error = 0;
  fn = host.create_output(&create_error);
  if (fn == nullptr) return FileError(console, create_error);
  // The first line goes out at once: a file that takes nothing fails here,
  // before the network is touched.
  int error = fn->WriteLine(Line("\"CONTROL\""));
  if (error == 0) error = fn->Flush();
  if (error != 0) return FileError(console, error);

  // Declared after the storage, so it runs before the storage goes: the
  // driver lets go of listens still posted (after a failed send) first.
  struct ProgramEnd {
    IpxDriver& ipx;
    ~ProgramEnd() { ipx.EndOfProgram(); }
  } program_end{ipx};

  char error_line[80];
  ccode = ipx.IPXInitialize();
  if (ccode != 0) {
    std::snprintf(error_line, sizeof error_line, "\"ERROR\",\" - IPX INITIALIZATION CODE %4x\"%s",
                  static_cast<unsigned>(ccode), kEol);
    fn->WriteLine(error_line);
    return Finish(*fn, console, 1);
  }

  for (SAP_DATA& data : sapInfo) data = SAP_DATA{};

  ccode = ipx.IPXOpenSocket(&Socket, 0);
  if (ccode != 0) {
    std::snprintf(error_line, sizeof error_line, "\"ERROR\",\" - IPX OPEN SOCKET FAILED %04x\"%s",
                  static_cast<unsigned>(ccode), kEol);
    fn->WriteLine(error_line);
    return Finish(*fn, console, 1);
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
    fn->WriteLine(Line("\"ERROR\",\" - SEND PACKET FAILED\""));
    return Finish(*fn, console, 1);
  }

  // A keyboard abort, a signal to end and a file that takes no more all stop
  // the collection the same way: no listen left posted, the socket closed.
  const auto stop_collection = [&] {
    for (ECB& ecb : rECB) ipx.IPXCancelEvent(&ecb);
    ipx.IPXCloseSocket(Socket);
  };

  SecsStart = host.clock.NowSeconds();
  while (SecsElap <= kCollectSeconds) {
    SecsNow = host.clock.NowSeconds();
    // The host's relinquish waits for news instead of spinning; no wait may
    // run into the next second, and the pass that begins after the window's
    // end waits for nothing, so the run ends within moments of that second
    // and lists nothing that came after it.
    const bool last_pass = SecondsBetween(SecsStart, SecsNow) > kCollectSeconds;
    ipx.LimitRelinquishUntil(last_pass ? SecsNow : static_cast<std::int32_t>(static_cast<std::uint32_t>(SecsNow) + 1));
    for (ecbNum = 0; ecbNum < kSlots; ++ecbNum) {
      if (InUse(rECB[ecbNum]) != 0) {
        if (console.KeyWaiting() || console.AbortRequested()) {
          stop_collection();
          return Finish(*fn, console, 1);
        }
        ipx.IPXRelinquishControl();
        continue;
      }
      for (cnt = 0; cnt < kEntriesPerReply; ++cnt) {
        if (sapInfo[ecbNum].rec[cnt].serverName[0] == 0) continue;
        if (error = fn->WriteLine(ServerLine(sapInfo[ecbNum].rec[cnt], line)); error != 0) {
          stop_collection();
          return FileError(console, error);
        }
      }
      rECB[ecbNum] = ECB{};
      sapInfo[ecbNum] = SAP_DATA{};
      ArmSlot(rECB[ecbNum], rHeader[ecbNum], sapInfo[ecbNum], Socket);
      ipx.IPXListenForPacket(&rECB[ecbNum]);
    }
    SecsElap = SecondsBetween(SecsStart, SecsNow);
    // While replies keep every slot full no slot is found listening, so a
    // signal is also looked at once a pass.
    if (console.AbortRequested()) {
      stop_collection();
      return Finish(*fn, console, 1);
    }
  }

  stop_collection();
  return Finish(*fn, console, 0);
}

}  // namespace serverlist
