#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <unordered_map>

#include "engine/core/StaticReset.h"

namespace Skyhop {

// The loaded configuration assets (level infos, level lists, the main config), one object per resource
// path, so every holder of a path sees the same object, as with assets the editor links together.
// T provides `static std::shared_ptr<T> LoadAsset(std::string_view path)` (null, logged, on failure).
// A failed load is not remembered: the next request looks again. StaticReset::ResetAll forgets everything.
class ConfigAssets {
public:
    // The asset of type T at path, loading it on first use; null when it is missing or broken.
    template <class T>
    static std::shared_ptr<T> Load(std::string_view path) {
        auto& cache = Cache<T>();
        std::string key(path);
        if (auto it = cache.find(key); it != cache.end()) return it->second;
        std::shared_ptr<T> asset = T::LoadAsset(path);
        if (asset) cache.emplace(std::move(key), asset);
        return asset;
    }
    // Puts an asset in place of whatever path held (tests and tools that build assets in memory).
    template <class T>
    static void Put(std::string_view path, std::shared_ptr<T> asset) {
        Cache<T>()[std::string(path)] = std::move(asset);
    }
    // Forgets every asset of type T.
    template <class T>
    static void Clear() {
        Cache<T>().clear();
    }

private:
    template <class T>
    static std::unordered_map<std::string, std::shared_ptr<T>>& Cache() {
        static std::unordered_map<std::string, std::shared_ptr<T>> cache;
        static const engine::ResetHook resetHook(std::string("ConfigAssets:") + typeid(T).name(),
                                                 [] { cache.clear(); });
        return cache;
    }
};

}  // namespace Skyhop
