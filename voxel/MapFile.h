#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/data/Json.h"
#include "engine/data/Result.h"

namespace Cubist {

// One block of a map: a kind id at a world cell. A new entity is all zeros.
struct BlockEntity {
    std::int16_t id = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t z = 0;

    // True when `other` exists and id, x, y and z all match.
    bool Equals(const BlockEntity* other) const { return other != nullptr && Equals(*other); }
    // True when id, x, y and z all match.
    bool Equals(const BlockEntity& other) const {
        return id == other.id && x == other.x && y == other.y && z == other.z;
    }
    // id + y + 2 * x in 32-bit wrap-around arithmetic; z takes no part (kept so old hash sets agree).
    std::int32_t GetHashCode() const {
        std::uint32_t h = static_cast<std::uint32_t>(static_cast<std::int32_t>(id)) +
                          static_cast<std::uint32_t>(y) + 2u * static_cast<std::uint32_t>(x);
        return static_cast<std::int32_t>(h);
    }
    bool operator==(const BlockEntity& other) const { return Equals(other); }

    static constexpr auto JsonFields() {
        return std::make_tuple(
            engine::json::Field("id", &BlockEntity::id), engine::json::Field("x", &BlockEntity::x),
            engine::json::Field("y", &BlockEntity::y), engine::json::Field("z", &BlockEntity::z));
    }
};

// The player's start: a position and a heading in degrees about the vertical axis.
struct StartPositionInfo {
    float posX = 0;
    float posY = 0;
    float posZ = 0;
    float rotY = 0;

    // True when all four fields equal 0 (-0 counts as zero, NaN does not): the start was never set.
    bool IsZeroPosition() const { return posX == 0.0f && posY == 0.0f && posZ == 0.0f && rotY == 0.0f; }

    static constexpr auto JsonFields() {
        return std::make_tuple(engine::json::Field("posX", &StartPositionInfo::posX),
                               engine::json::Field("posY", &StartPositionInfo::posY),
                               engine::json::Field("posZ", &StartPositionInfo::posZ),
                               engine::json::Field("rotY", &StartPositionInfo::rotY));
    }
};

// One level map: three independent block layers and the start.
// How far from the origin, on each axis, a block may lie (cells). Past it the 32-bit float positions lose
// the precision the movement needs (a walking step is a few hundredths of a block) long before the
// collision keys run out at 2^19.
inline constexpr std::int32_t MapExtent = 1 << 16;
// How far a start may lie outside the box around the blocks (cells on any axis).
inline constexpr float MaxStartDistance = 256.0f;

// The largest map file anything reads (a map of a million blocks is about 70 MB; the builder's own stay far
// below).
inline constexpr std::uint64_t MaxMapFileBytes = 64u << 20;
// The text of a map file: the one reader every map on disk goes through. Only a regular file of at most
// MaxMapFileBytes is read; a FIFO, a device (a link to /dev/zero), a socket or a folder is refused at once
// without waiting or reading, with why.
engine::Result<std::string> ReadMapText(const std::filesystem::path& file);

struct MapFileObject;
// Why a parsed map is not playable (a block beyond MapExtent, a start that is not finite or far from every
// block), or nullopt. Every reader of maps for play, checks and the solver asks this.
std::optional<std::string> PlayableProblem(const MapFileObject& map);

struct MapFileObject {
    std::vector<BlockEntity> CommonBlocks;
    std::vector<BlockEntity> FinishBlocks;
    std::vector<BlockEntity> HurtBlocks;
    Cubist::StartPositionInfo StartPositionInfo;

    // The map in its file form: engine-pretty JSON with two-space indentation, no trailing line feed.
    std::string ToJson() const;

    static constexpr auto JsonFields() {
        return std::make_tuple(engine::json::Field("CommonBlocks", &MapFileObject::CommonBlocks),
                               engine::json::Field("FinishBlocks", &MapFileObject::FinishBlocks),
                               engine::json::Field("HurtBlocks", &MapFileObject::HurtBlocks),
                               engine::json::Field("StartPositionInfo", &MapFileObject::StartPositionInfo));
    }
};

}  // namespace Cubist

template <>
struct std::hash<Cubist::BlockEntity> {
    std::size_t operator()(const Cubist::BlockEntity& e) const noexcept {
        return static_cast<std::size_t>(static_cast<std::uint32_t>(e.GetHashCode()));
    }
};
