#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/core/Log.h"

// What every target does once: the log stays quiet (parsers explain bad input there, thousands of times a
// second).
namespace fuzzing {

inline std::string_view Text(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = (engine::Log::SetStderr(false), true);
    (void)quiet;
    return {reinterpret_cast<const char*>(data), size};
}

}  // namespace fuzzing
