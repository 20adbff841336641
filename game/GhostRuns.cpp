/*
 * Keeps one route script per level as a text file and reads it back. PathOf guards both
 * directions: an id that fails the name check gives an empty path, and Load and Save stop there.
 * The size and duration limits are applied on writing and again on reading, since the file may
 * have changed in between.
 */
#include "game/GhostRuns.h"

#include <system_error>

#include "engine/core/Log.h"
#include "engine/data/Files.h"

namespace Skyhop {

namespace {

// Level ids are series words, numbers, pack ids and file names: letters, digits, '-', '_' and '.'.
bool IsFileNameSafe(const std::string& id) {
    // The leading dot test covers "." and ".."; as slashes fail the loop below, an accepted id is
    // always a single path component.
    if (id.empty() || id.size() > 128 || id.front() == '.') return false;
    for (char c : id) {
        const bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' ||
                        c == '_' || c == '.';
        if (!ok) return false;
    }
    return true;
}

}  // namespace

std::filesystem::path GhostRuns::PathOf(const std::string& levelId) {
    if (!IsFileNameSafe(levelId)) return {};
    return engine::Files::DataDir() / "ghosts" / (levelId + ".route");
}

std::optional<LevelTools::RouteScript> GhostRuns::Load(const std::string& levelId) {
    const std::filesystem::path file = PathOf(levelId);
    // A level without a stored run is the ordinary case, so it returns without a log line.
    if (file.empty() || !engine::Files::Exists(file)) return std::nullopt;
    std::error_code ec;
    // The size is checked before reading, so an oversized file is never pulled into memory. The
    // error_code overload reports a failure, such as a file that vanished since the check above,
    // instead of throwing.
    const auto size = std::filesystem::file_size(file, ec);
    if (ec || size > MaxBytes) {
        engine::Log::Warning("GhostRuns: ignoring the best run of '" + levelId + "': " +
                             (ec ? ec.message() : "the file is larger than " + std::to_string(MaxBytes) + " bytes"));
        return std::nullopt;
    }
    engine::Result<std::string> text = engine::Files::ReadText(file);
    if (!text) {
        engine::Log::Warning("GhostRuns: can't read the best run of '" + levelId + "': " + text.error());
        return std::nullopt;
    }
    engine::Result<LevelTools::RouteScript> run = LevelTools::ParseRouteScript(text.value());
    if (!run) {
        engine::Log::Warning("GhostRuns: ignoring the damaged best run of '" + levelId + "': " + run.error());
        return std::nullopt;
    }
    if (run.value().Duration() > MaxSeconds) {
        engine::Log::Warning("GhostRuns: ignoring the best run of '" + levelId + "': longer than allowed");
        return std::nullopt;
    }
    return std::move(run).value();
}

bool GhostRuns::Save(const std::string& levelId, const LevelTools::RouteScript& run) {
    const std::filesystem::path file = PathOf(levelId);
    if (file.empty()) {
        engine::Log::Warning("GhostRuns: no file for the level id '" + levelId + "'");
        return false;
    }
    if (run.Duration() > MaxSeconds) {
        engine::Log::Info("GhostRuns: the run of '" + levelId + "' is too long to keep as a ghost");
        return false;
    }
    // This heading is part of what Load later gives to ParseRouteScript, and it counts towards
    // MaxBytes.
    const std::string text = "# best run of " + levelId + "\n" + LevelTools::FormatRouteScript(run);
    if (text.size() > MaxBytes) {
        engine::Log::Info("GhostRuns: the run of '" + levelId + "' is too large to keep as a ghost");
        return false;
    }
    return engine::Files::WriteFileAtomic(file, text);
}

}  // namespace Skyhop
