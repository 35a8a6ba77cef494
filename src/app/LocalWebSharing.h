#pragma once
// The address of this computer's web sharing, as the Help menu's Derev
// Azeduze page and the Derev Azeduze window both reach it with "Use Local
// Place Data" 1 or 2.
#include <string>
#include <vector>

namespace kl {

// Among the computer's network addresses: the first without ":" that is not
// the loopback address, else "localhost" (and the reason in *why).
std::string localWebSharingAddress(const std::vector<std::string>& addresses, std::string* why = nullptr);

}  // namespace kl
