#pragma once

#include <optional>

#include "content/Catalogue.h"

namespace Skyhop {

// The catalogue cache in the preferences store.
class ILocalPacksDataStorage {
public:
    virtual ~ILocalPacksDataStorage() = default;
    // The stored catalogue; none when never stored (or its text no longer parses).
    virtual std::optional<PacksWrapper> LoadedPack() const = 0;
    // Stores the catalogue.
    virtual void SetLoadedPack(const PacksWrapper& packs) = 0;
    // The version stored with the catalogue; 0 when absent.
    virtual int Version() const = 0;
    // Stores the version.
    virtual void SetVersion(int version) = 0;
};

// "current_packs_data" holds the catalogue in its JSON form, "current_packs_version" its version.
class LocalPacksDataStorage : public ILocalPacksDataStorage {
public:
    static constexpr const char* LoadedPackKey = "current_packs_data";
    static constexpr const char* VersionKey = "current_packs_version";

    std::optional<PacksWrapper> LoadedPack() const override;
    void SetLoadedPack(const PacksWrapper& packs) override;
    int Version() const override;
    void SetVersion(int version) override;
};

}  // namespace Skyhop
