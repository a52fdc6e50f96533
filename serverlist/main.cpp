// srvlist SLST: lists the NetWare file servers on the IPX network into
// SAPOUT.TXT. The network comes from IPX_INTERFACE / IPX_TUNNEL (README).

#include <cstdio>
#include <cstdlib>
#include <string>

#include "blaron/version.h"
#include "serverlist/host/host_console.h"
#include "serverlist/host/make_link.h"
#include "serverlist/link_driver.h"

int main(int argc, char** argv) {
  using namespace serverlist;
  if (blaron::AsksForVersion(argc, argv)) return blaron::PrintVersion("srvlist") ? 0 : 1;
  if (!CheckWordGiven(argc, argv)) return 0;

  // First, so that a signal from here on ends the run in order.
  HostConsole console;

  // A setting that cannot be used is a network that cannot be reached: the
  // run still replaces SAPOUT.TXT, whose error line tells its reader so.
  std::string error;
  std::optional<LinkSettings> settings = ReadLinkSettings([](const char* name) { return std::getenv(name); }, &error);
  if (!settings) std::fprintf(stderr, "srvlist: %s\n", error.c_str());

  LinkDriver ipx(settings ? MakeLink(*settings) : nullptr);
  CalendarClock clock;
  SrvlistHost host{ipx, clock, console, [](int* create_error) { return CreateDosFile("SAPOUT.TXT", create_error); }};
  const int exit_code = RunSrvlist(argc, argv, host);
  if (const hostio::Status& opened = ipx.LinkOpenStatus(); !opened.ok()) {
    std::fprintf(stderr, "srvlist: %s\n", opened.message.c_str());
  }
  return exit_code;
}
