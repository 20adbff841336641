#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

namespace engine {

// A value or the text of what went wrong. Loaders and parsers hand these back instead of throwing.
template <class T>
class [[nodiscard]] Result {
public:
    // A successful result holding value.
    Result(T value) : _value(std::move(value)) {}
    // A failed result carrying a readable message.
    static Result Failure(std::string error) {
        Result r;
        r._error = error.empty() ? std::string("unknown error") : std::move(error);
        return r;
    }

    // True when a value is held.
    bool ok() const { return _value.has_value(); }
    explicit operator bool() const { return ok(); }

    // The held value; asking a failed result for it is a programming error and throws std::logic_error.
    T& value() & { return check(), *_value; }
    const T& value() const& { return check(), *_value; }
    T&& value() && { return check(), std::move(*_value); }
    // The held value, or fallback when failed.
    T value_or(T fallback) const& { return ok() ? *_value : std::move(fallback); }
    // The message of a failed result; empty when ok.
    const std::string& error() const { return _error; }

private:
    Result() = default;
    void check() const {
        if (!_value) throw std::logic_error("Result::value() on a failed result: " + _error);
    }
    std::optional<T> _value;
    std::string _error;
};

}  // namespace engine
