#pragma once

#include <chrono>
#include <ostream>
#include <string>

namespace Skyhop {

// Installs the HTTP remote configuration for url (empty: the RemoteConfigUrl setting), starts its fetch
// and runs the main-thread queue until it has ended, at most timeout: the command line's way to read what
// the server says (the game never waits). False, with a line on note, when no answer came in time.
bool FetchRemoteConfigAndWait(const std::string& url, std::chrono::milliseconds timeout, std::ostream& note);

// `skyhop config`: fetches the remote configuration from url (empty: the RemoteConfigUrl setting), waits
// for the answer at most timeout while running the main-thread queue, and prints the four properties as
// the game reads them. Returns 0, also when the fetch failed (the defaults are then what the game reads).
int PrintRemoteConfig(const std::string& url, std::chrono::milliseconds timeout, std::ostream& out);

}  // namespace Skyhop
