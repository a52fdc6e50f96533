// srvlist SLST: lists the NetWare file servers on the IPX network into
// SAPOUT.TXT. The network comes from IPX_INTERFACE / IPX_TUNNEL (README).

#include <cstdio>
#include <cstdlib>

#include "hostio/command_line.h"
#include "serverlist/host/calendar_clock.h"
#include "serverlist/host/dos_text_file.h"
#include "serverlist/host/host_console.h"
#include "serverlist/host/make_link.h"
#include "serverlist/link_driver.h"

namespace {

constexpr char kUsage[] =
    "Usage: srvlist SLST\n"
    "Lists the NetWare file servers on the IPX network into SAPOUT.TXT in the current\n"
    "directory: one SAP query, the replies collected for ten to eleven seconds.\n"
    "SLST is the check word; without it srvlist does nothing and exits 0.\n"
    "\n"
    "  -h, --help     show this text and exit\n"
    "      --version  show the version and exit\n"
    "\n"
    "Environment:\n"
    "  IPX_TUNNEL     host or host:port of an IPX tunnel server, DOSBox's ipxnet\n"
    "                 (default 127.0.0.1:213)\n"
    "  IPX_INTERFACE  a network interface: raw Ethernet instead of the tunnel\n"
    "  IPX_FRAME      the framing sent: ETHERNET_II (default), ETHERNET_802.3,\n"
    "                 ETHERNET_802.2, ETHERNET_SNAP\n"
    "  IPX_NETWORK    the IPX network number of that interface, in hex (default 0)\n"
    "\n"
    "Exit status: 0 when the collection ran to its end, and without the check word;\n"
    "1 for an IPX error or a malformed IPX_ setting (the last line of SAPOUT.TXT),\n"
    "a file error, a key pressed, SIGINT, SIGTERM or SIGHUP, or when this text or\n"
    "the version cannot be written.\n"
    "\n"
    "The manual page: man srvlist (man/srvlist.1 in the source tree).\n";

}  // namespace

int main(int argc, char** argv) {
  using namespace serverlist;
  if (hostio::AsksForVersion(argc, argv)) return hostio::PrintVersion("srvlist") ? 0 : 1;
  // The check word keeps its place: any other word still ends the run at once.
  if (hostio::AsksForHelp(argc, argv)) return hostio::WriteStandardOutput("srvlist", kUsage) ? 0 : 1;
  if (!CheckWordGiven(argc, argv)) return 0;

  // First, so that a signal from here on ends the run in order.
  HostConsole console;

  // A setting that cannot be used is a network that cannot be reached: the
  // run still replaces SAPOUT.TXT, whose error line tells its reader so.
  const hostio::Result<LinkSettings> settings = ReadLinkSettings([](const char* name) { return std::getenv(name); });
  if (!settings.ok()) std::fprintf(stderr, "srvlist: %s\n", settings.status().message.c_str());

  LinkDriver ipx(settings.ok() ? MakeLink(*settings) : nullptr);
  CalendarClock clock;
  SrvlistHost host{ipx, clock, console, [] { return CreateDosFile("SAPOUT.TXT"); }};
  const int exit_code = RunSrvlist(argc, argv, host);
  if (const hostio::Status& opened = ipx.LinkOpenStatus(); !opened.ok()) {
    std::fprintf(stderr, "srvlist: %s\n", opened.message.c_str());
  }
  return exit_code;
}
