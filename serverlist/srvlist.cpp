#include "serverlist/srvlist.h"

#include <cstdio>
#include <cstring>
#include <optional>

#include "serverlist/wire_word.h"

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

void ArmSlot(ECB& ecb, IPXHeader& header, SAP_DATA& data, std::uint16_t socket) {
  header.packetType = 4;
  WriteBigEndianWord(header.length, sizeof(IPXHeader));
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
                    // The socket is printed as the PC read it, through its own
                    // word layout: the first byte received is the low byte.
                    ReadLittleEndianWord(entry.sock),
                    static_cast<std::int16_t>(NWWORDSWAP(NetworkOrderWord(entry.intNetworks))), kEol);
  return std::string_view(line.data(), static_cast<std::size_t>(length_written));
}

bool CheckWordGiven(int argc, const char* const argv[]) { return argc >= 2 && std::strcmp(argv[1], checkwrd) == 0; }

namespace {

// One run of SRVLIST, in the order of its steps. Working storage: everything
// the run needs lives here from start to end. Each step that can end the run
// returns its exit code then, and nullopt to go on.
class SrvlistRun {
 public:
  explicit SrvlistRun(SrvlistHost& host) : host_(host), ipx_(host.ipx), console_(host.console) {}

  int Run() {
    if (const std::optional<int> ended = CreateOutputFile()) return *ended;
    // The storage is this object's and outlives Run, so the driver lets go
    // of listens still posted (after a failed send) before it goes.
    struct ProgramEnd {
      IpxDriver& ipx;
      ~ProgramEnd() { ipx.EndOfProgram(); }
    } program_end{ipx_};
    if (const std::optional<int> ended = InitializeIpx()) return *ended;
    if (const std::optional<int> ended = OpenSocket()) return *ended;
    PostListens();
    if (const std::optional<int> ended = SendQuery()) return *ended;
    const CollectionEnd collected = Collect();
    CancelAndClose();
    if (collected.file_error != 0) return FileError(console_, collected.file_error);
    return Finish(*fn_, console_, collected.aborted ? 1 : 0);
  }

 private:
  std::optional<int> CreateOutputFile() {
    hostio::Result<std::unique_ptr<OutputFile>> created = host_.create_output();
    if (!created.ok()) return FileError(console_, created.status().code);
    fn_ = std::move(*created);
    // The first line goes out at once: a file that takes nothing fails here,
    // before the network is touched.
    int error = fn_->WriteLine(Line("\"CONTROL\""));
    if (error == 0) error = fn_->Flush();
    if (error != 0) return FileError(console_, error);
    return std::nullopt;
  }

  std::optional<int> InitializeIpx() {
    ccode_ = ipx_.IPXInitialize();
    if (ccode_ == 0) return std::nullopt;
    return EndWithErrorLine("\"ERROR\",\" - IPX INITIALIZATION CODE %4x\"%s");
  }

  std::optional<int> OpenSocket() {
    for (SAP_DATA& data : sapInfo_) data = SAP_DATA{};
    ccode_ = ipx_.IPXOpenSocket(&Socket_, 0);
    if (ccode_ == 0) return std::nullopt;
    return EndWithErrorLine("\"ERROR\",\" - IPX OPEN SOCKET FAILED %04x\"%s");
  }

  void PostListens() {
    for (ecbNum_ = 0; ecbNum_ < kSlots; ++ecbNum_) {
      ArmSlot(rECB_[ecbNum_], rHeader_[ecbNum_], sapInfo_[ecbNum_], Socket_);
      ipx_.IPXListenForPacket(&rECB_[ecbNum_]);
    }
  }

  std::optional<int> SendQuery() {
    const std::uint16_t sapSocket = NWWORDSWAP(0x0452);
    sHeader_.packetType = 4;
    WriteBigEndianWord(sHeader_.length, sizeof(IPXHeader));
    std::memset(sHeader_.destination.network, 0x00, sizeof sHeader_.destination.network);
    std::memset(sHeader_.destination.node, 0xFF, sizeof sHeader_.destination.node);
    PutNetworkOrderWord(sHeader_.destination.socket, sapSocket);
    WriteBigEndianWord(qPacket_.queryType, 1);   // General Service Query
    WriteBigEndianWord(qPacket_.serverType, 4);  // file server
    sECB_.ESRAddress = nullptr;
    SetInUse(sECB_, 0);
    sECB_.socketNumber = Socket_;
    std::memset(sECB_.immediateAddress, 0xFF, sizeof sECB_.immediateAddress);
    sECB_.fragmentCount = 2;
    sECB_.fragmentDescriptor[0] = {&sHeader_, sizeof sHeader_};
    sECB_.fragmentDescriptor[1] = {&qPacket_, sizeof qPacket_};

    ipx_.IPXSendPacket(&sECB_);
    while (InUse(sECB_) != 0) ipx_.IPXRelinquishControl();
    if (sECB_.completionCode == 0) return std::nullopt;
    fn_->WriteLine(Line("\"ERROR\",\" - SEND PACKET FAILED\""));
    return Finish(*fn_, console_, 1);
  }

  // How the collection ended: the window ran out, or early.
  struct CollectionEnd {
    bool aborted = false;  // a key or a signal to end
    int file_error = 0;    // SAPOUT.TXT took no more
  };

  // Collects replies until a pass starts after the window's end. A keyboard
  // abort, a signal to end and a file that takes no more end it early; the
  // caller cancels and closes the same way after each.
  CollectionEnd Collect() {
    SecsStart_ = host_.clock.NowSeconds();
    while (SecsElap_ <= kCollectSeconds) {
      SecsNow_ = host_.clock.NowSeconds();
      // The host's relinquish waits for news instead of spinning; no wait may
      // run into the next second, and the pass that begins after the window's
      // end waits for nothing, so the run ends within moments of that second
      // and lists nothing that came after it.
      const bool last_pass = SecondsBetween(SecsStart_, SecsNow_) > kCollectSeconds;
      ipx_.LimitRelinquishUntil(last_pass ? SecsNow_
                                          : static_cast<std::int32_t>(static_cast<std::uint32_t>(SecsNow_) + 1));
      for (ecbNum_ = 0; ecbNum_ < kSlots; ++ecbNum_) {
        if (InUse(rECB_[ecbNum_]) != 0) {
          if (console_.KeyWaiting() || console_.AbortRequested()) return {.aborted = true};
          ipx_.IPXRelinquishControl();
          continue;
        }
        if (const int error = WriteEntries(sapInfo_[ecbNum_]); error != 0) return {.file_error = error};
        rECB_[ecbNum_] = ECB{};
        sapInfo_[ecbNum_] = SAP_DATA{};
        ArmSlot(rECB_[ecbNum_], rHeader_[ecbNum_], sapInfo_[ecbNum_], Socket_);
        ipx_.IPXListenForPacket(&rECB_[ecbNum_]);
      }
      SecsElap_ = SecondsBetween(SecsStart_, SecsNow_);
      // While replies keep every slot full no slot is found listening, so a
      // signal is also looked at once a pass.
      if (console_.AbortRequested()) return {.aborted = true};
    }
    return {};
  }

  // A line for each named entry of one reply; 0 or the file's error.
  int WriteEntries(const SAP_DATA& reply) {
    for (cnt_ = 0; cnt_ < kEntriesPerReply; ++cnt_) {
      if (reply.rec[cnt_].serverName[0] == 0) continue;
      if (const int error = fn_->WriteLine(ServerLine(reply.rec[cnt_], line_)); error != 0) return error;
    }
    return 0;
  }

  // No listen left posted, the socket closed.
  void CancelAndClose() {
    for (ECB& ecb : rECB_) ipx_.IPXCancelEvent(&ecb);
    ipx_.IPXCloseSocket(Socket_);
  }

  // Ends the run with the error line `format` (for ccode_ and the line end).
  int EndWithErrorLine(const char* format) {
    char error_line[80];
    std::snprintf(error_line, sizeof error_line, format, static_cast<unsigned>(ccode_), kEol);
    fn_->WriteLine(error_line);
    return Finish(*fn_, console_, 1);
  }

  SrvlistHost& host_;
  IpxDriver& ipx_;
  Console& console_;
  std::unique_ptr<OutputFile> fn_;
  std::uint16_t Socket_ = 0;
  IPXHeader rHeader_[kSlots] = {};
  SAP_DATA sapInfo_[kSlots] = {};
  ECB rECB_[kSlots] = {};
  IPXHeader sHeader_ = {};
  QUERY_PACKET qPacket_ = {};
  ECB sECB_ = {};
  std::int32_t SecsStart_ = 0;
  std::int32_t SecsNow_ = 0;
  std::int32_t SecsElap_ = 0;
  std::int16_t ccode_ = 0;
  std::uint16_t ecbNum_ = 0;
  std::int16_t cnt_ = 0;
  ServerLineBuffer line_;
};

}  // namespace

int RunSrvlist(int argc, const char* const argv[], SrvlistHost& host) {
  if (!CheckWordGiven(argc, argv)) return 0;
  return SrvlistRun(host).Run();
}

}  // namespace serverlist
