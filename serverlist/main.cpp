// srvlist SLST: lists the NetWare file servers on the IPX network into
// SAPOUT.TXT. The network comes from IPX_INTERFACE / IPX_TUNNEL (README).

#include <cstdio>
#include <cstdlib>
#include <string>

#include "blaron/version.h"
#include "serverlist/host_console.h"
#include "serverlist/link_driver.h"
#include "serverlist/make_link.h"

int main(int argc, char** argv) {
  using namespace serverlist;
  if (blaron::PrintVersionIfAsked(argc, argv, "srvlist")) return 0;
  if (!CheckWordGiven(argc, argv)) return 0;

  std::string error;
  std::optional<LinkSettings> settings = ReadLinkSettings([](const char* name) { return std::getenv(name); }, &error);
  if (!settings) {
    std::fprintf(stderr, "srvlist: %s\n", error.c_str());
    return 2;
  }

  LinkDriver ipx(MakeLink(*settings));
  CalendarClock clock;
  HostConsole console;
  SrvlistHost host{ipx, clock, console, [](int* create_error) { return CreateDosFile("SAPOUT.TXT", create_error); }};
  return RunSrvlist(argc, argv, host);
}
