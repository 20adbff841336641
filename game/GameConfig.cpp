/*
 * Loads the main configuration and turns level ids into resource paths. Instance shares one loaded
 * object until a static reset drops it. GetPathToLevelFile cuts the id at its underscores, parses
 * the second piece as a number, and then either builds a main series path directly or lets
 * GetCommunityPath look for the pack range.
 */
#include "game/GameConfig.h"

#include <charconv>

#include "engine/core/Log.h"
#include "engine/core/StaticReset.h"
#include "engine/data/Resources.h"

namespace Skyhop {

namespace {

// The main series' word; any other word names a built-in community series.
constexpr std::string_view kMainSeries = "2018";

std::shared_ptr<GameConfig>& CachedInstance() {
    static std::shared_ptr<GameConfig> instance;
    static const engine::ResetHook resetHook("GameConfig", [] { instance.reset(); });
    return instance;
}

// A whole piece of decimal digits with an optional sign, fitting 32 bits.
std::optional<std::int32_t> ParseLevelNumber(std::string_view piece) {
    // std::from_chars takes a minus but no plus, so a plus is stripped by hand. The digit check
    // after it turns away "+-5", which would otherwise parse as -5.
    std::string_view digits = piece;
    const bool plus = !digits.empty() && digits.front() == '+';
    if (plus) digits.remove_prefix(1);
    if (digits.empty() || (plus && (digits.front() < '0' || digits.front() > '9'))) return std::nullopt;
    std::int32_t value = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // Fails on a number too large for 32 bits and on leftovers: "12a" parses as 12 but stops
    // before the "a".
    if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    return value;
}

}  // namespace

std::string PackRange::ToString() const {
    return std::to_string(Start) + "_" + std::to_string(Finish);
}

std::shared_ptr<GameConfig> GameConfig::Instance() {
    std::shared_ptr<GameConfig>& instance = CachedInstance();
    if (!instance) instance = LoadAsset(ResourcePath);
    if (!instance) {
        engine::Log::Error(
            std::string("GameConfig: no usable \"") + ResourcePath +
            "\" among the resources; no level is unlocked at start and no community path resolves");
        return std::make_shared<GameConfig>();
    }
    return instance;
}

std::shared_ptr<GameConfig> GameConfig::LoadAsset(std::string_view path) {
    std::optional<GameConfig> config = engine::Resources::LoadRecord<GameConfig>(path);
    if (!config) return nullptr;
    return std::make_shared<GameConfig>(std::move(*config));
}

std::optional<std::string> GameConfig::GetPathToLevelFile(std::string_view levelId) const {
    // Only the first two pieces between underscores count; a third and later ones are ignored.
    std::size_t first = levelId.find('_');
    if (first == std::string_view::npos) return std::nullopt;
    std::string_view series = levelId.substr(0, first);
    std::string_view rest = levelId.substr(first + 1);
    // Without a second underscore, find gives npos and substr takes the whole rest.
    std::string_view piece = rest.substr(0, rest.find('_'));
    std::optional<std::int32_t> number = ParseLevelNumber(piece);
    if (!number) return std::nullopt;
    if (series == kMainSeries) return "Levels/2018/2018_" + std::to_string(*number);
    return GetCommunityPath(*number);
}

std::optional<std::string> GameConfig::GetCommunityPath(std::int32_t number) const {
    // With a range of 101 to 200, number 150 gives "Levels/Community/101_200/Community_150". Where
    // ranges overlap, the earlier one in the list wins.
    for (const PackRange& range : PackRanges) {
        if (range.Start <= number && number <= range.Finish)
            return "Levels/Community/" + range.ToString() + "/Community_" + std::to_string(number);
    }
    return std::nullopt;
}

}  // namespace Skyhop
