/*
 * Turns a resource path into a named map text, logging the path when nothing is found, so callers
 * need only test the returned optional.
 */
#include "voxel/MapTextAsset.h"

#include "engine/core/Log.h"
#include "engine/data/Resources.h"

namespace Cubist {

std::optional<MapTextAsset> MapTextAsset::FromResource(std::string_view path) {
    std::optional<std::string> text = engine::Resources::LoadText(path);
    if (!text) {
        engine::Log::Error("MapTextAsset: no map text among the resources at '" + std::string(path) + "'");
        return std::nullopt;
    }
    return MapTextAsset{std::string(path), std::move(*text)};
}

}  // namespace Cubist
