#pragma once

#include <string>
#include <vector>

#include "engine/core/Log.h"

// Collects the warning and error lines logged while it lives.
class LogCapture {
public:
    LogCapture() {
        _token = engine::Log::AddListener([this](engine::LogLevel level, const std::string& line) {
            if (level != engine::LogLevel::Info) lines.push_back(line);
        });
    }
    ~LogCapture() { engine::Log::RemoveListener(_token); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;
    // True when some captured line contains part.
    bool Contains(const std::string& part) const {
        for (const auto& line : lines) {
            if (line.find(part) != std::string::npos) return true;
        }
        return false;
    }
    std::vector<std::string> lines;

private:
    int _token;
};
