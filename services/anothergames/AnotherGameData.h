#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "engine/data/Json.h"
#include "engine/data/Result.h"
#include "engine/render/Sprite.h"

namespace Skyhop {

// One entry of the other-games list.
struct AnotherGameData {
    std::string GameName;
    std::shared_ptr<engine::Sprite> GameLogo;
    // The game's Android application id; an entry without one is not listed.
    std::string AndroidPackage;
    // Its iOS store id (not used by the Android build).
    std::string IosAppId;
};

// One entry as Settings/another_games.json writes it. The logo is a picture among the resources, or,
// when that is absent, a block badge painted in LogoColor.
struct AnotherGameSetting {
    std::string GameName;
    // Resource path of the logo picture (PNG or JPEG, no extension); may be empty.
    std::string GameLogo;
    // Red, green and blue in 0..1 for the painted badge.
    std::vector<float> LogoColor;
    std::string AndroidPackage;
    std::string IosAppId;

    static constexpr auto JsonFields() {
        using engine::json::Field;
        return std::make_tuple(Field("GameName", &AnotherGameSetting::GameName),
                               Field("GameLogo", &AnotherGameSetting::GameLogo),
                               Field("LogoColor", &AnotherGameSetting::LogoColor),
                               Field("AndroidPackage", &AnotherGameSetting::AndroidPackage),
                               Field("IosAppId", &AnotherGameSetting::IosAppId));
    }
};

// The other-games list the makers ship: Settings/another_games.json, {"Games": [ ... ]}.
struct AnotherGamesSettings {
    static constexpr const char* ResourcePath = "Settings/another_games";

    std::vector<AnotherGameSetting> Games;

    static constexpr auto JsonFields() {
        return std::make_tuple(engine::json::Field("Games", &AnotherGamesSettings::Games));
    }

    // Reads settings from JSON text.
    static engine::Result<AnotherGamesSettings> Parse(std::string_view json);
    // The entries in order with their logos made; a missing or broken file is logged and gives none.
    static std::vector<AnotherGameData> Load();
    // One entry with its logo: the picture when it loads, else the painted badge.
    static AnotherGameData ToData(const AnotherGameSetting& setting);
};

// A square badge of `size` pixels: a rounded tile with a block drawn on it in `rgb` (0..1 each; missing
// values count as 0.5). The same colour gives the same picture.
std::shared_ptr<engine::Sprite> PaintGameBadge(const std::vector<float>& rgb, int size = 128);

}  // namespace Skyhop
