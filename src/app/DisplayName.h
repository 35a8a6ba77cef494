#pragma once
// DisplayName: the X display a DISPLAY value names, written one way. The
// same display on this machine goes by several names: ":1", ":1.0",
// "unix:1" and "unix:1.0" all reach screen 0 of the X server listening on
// this machine's socket for display 1, so the programs that start there
// belong to one session. A name with a host ("localhost:1", "box:1") goes
// over the network, which may reach another server (an ssh forwarding
// listens on localhost:10 while a local server may run as :10), and
// another screen (":1.1") shows windows elsewhere: neither is the same
// display.
//
// Thread: any.
#include <string>
#include <string_view>

namespace kl {

// ":<display>.<screen>" for a display of this machine's socket (no host,
// or the host "unix", with or without the "unix/" protocol and the
// screen); anything else as it was given.
std::string sameDisplayName(std::string_view display);

}  // namespace kl
