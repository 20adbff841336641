#pragma once

#include <string>
#include <utility>

namespace engine {

// What a failed stream carries: a readable message and an optional number (an HTTP status, for one).
struct Error {
    std::string message;
    int code = 0;

    Error() = default;
    // Builds an error from a message and an optional code.
    explicit Error(std::string message, int code = 0) : message(std::move(message)), code(code) {}
};

// The value of a stream that only says "done".
struct Unit {
    friend bool operator==(Unit, Unit) { return true; }
};

}  // namespace engine
