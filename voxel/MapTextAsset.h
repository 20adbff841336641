#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace Cubist {

// A map text handed to a loader as a scene value: where it came from (for messages) and its text.
struct MapTextAsset {
    std::string name;
    std::string text;

    // The shipped text resource at `path` (no extension, "Levels/Menu"), or nullopt with a logged error.
    static std::optional<MapTextAsset> FromResource(std::string_view path);
};

}  // namespace Cubist
