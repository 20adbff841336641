#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "content/PackArchive.h"
#include "engine/data/Result.h"
#include "game/LevelInfo.h"

namespace Skyhop {

// The pack archive on the game's side: a downloaded file read into the game's level list. The format
// itself, its limits and its checks are content/PackArchive's.
namespace PackArchive {

using Content::FormatVersion;
using Content::Manifest;
using Content::ManifestEntry;
using Content::ManifestLevel;
using Content::MaxLevels;
using Content::MaxPictureBytes;
using Content::MaxUncompressedBytes;
using Content::PictureExtension;

// Room for the zip's own headers around MaxUncompressedBytes of stored entries.
inline constexpr std::uint64_t MaxFileBytes = MaxUncompressedBytes + (1u << 20);

// Opens and checks the whole archive: a zip, a well-formed manifest of at most MaxLevels levels with
// valid and distinct ids, every level's map entry present and a level map, MaxUncompressedBytes in all.
// Yields the levels in manifest order with their map texts in memory; nothing is written anywhere.
engine::Result<std::shared_ptr<ILevelsList>> Read(const std::filesystem::path& zipFile);

// Writes an archive of the given levels (tools and tests): maps[i] is the map text of manifest.Levels[i].
bool Write(const std::filesystem::path& zipFile, const Manifest& manifest,
           const std::vector<std::string>& maps, std::string* error);

// SHA-256 of a file as 64 lowercase hex digits; none when it cannot be read.
std::optional<std::string> Sha256OfFile(const std::filesystem::path& file);

}  // namespace PackArchive

}  // namespace Skyhop
