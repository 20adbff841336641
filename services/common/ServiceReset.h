#pragma once

#include <functional>

namespace Skyhop {

// Adds a reset of one of our static services to the engine's reset point, so each test starts clean.
// Returns true so singletons can register from a function-local static initialiser.
bool RegisterServiceReset(std::function<void()> reset);

}  // namespace Skyhop
