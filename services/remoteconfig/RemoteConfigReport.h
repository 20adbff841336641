#pragma once

#include <chrono>
#include <ostream>
#include <string>

namespace Skyhop {

// `skyhop config`: fetches the remote configuration from url (empty: the RemoteConfigUrl setting), waits
// for the answer at most timeout while running the main-thread queue, and prints the four properties as
// the game reads them. Returns 0, also when the fetch failed (the defaults are then what the game reads).
int PrintRemoteConfig(const std::string& url, std::chrono::milliseconds timeout, std::ostream& out);

}  // namespace Skyhop
