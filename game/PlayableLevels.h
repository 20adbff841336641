#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "engine/data/Result.h"
#include "game/LevelInfo.h"

namespace Skyhop {

// A level read from a map file on disk (`skyhop play --level-file`): no next level and no logo. The file
// is read again at every levelData(), so a level maker's edits show on the next restart of the scene.
class MapFileLevelInfo : public ILevelInfo {
public:
    // `id` and `number` are what the level scene shows and reports.
    MapFileLevelInfo(std::filesystem::path file, std::string id, std::int32_t number);

    std::string id() const override { return mId; }
    std::int32_t number() const override { return mNumber; }
    std::shared_ptr<ILevelInfo> nextLevel() const override { return nullptr; }
    std::shared_ptr<engine::Sprite> logoSprite() const override { return nullptr; }
    // The file's text; nullopt (logged) when it cannot be read.
    std::optional<std::string> levelData() const override;

    const std::filesystem::path& file() const { return mFile; }

private:
    std::filesystem::path mFile;
    std::string mId;
    std::int32_t mNumber;
};

// A level whose map text is held in memory (the built-in demo, tests).
class TextLevelInfo : public ILevelInfo {
public:
    TextLevelInfo(std::string id, std::int32_t number, std::optional<std::string> map,
                  std::shared_ptr<ILevelInfo> next = nullptr);

    std::string id() const override { return mId; }
    std::int32_t number() const override { return mNumber; }
    std::shared_ptr<ILevelInfo> nextLevel() const override { return mNext; }
    std::shared_ptr<engine::Sprite> logoSprite() const override { return nullptr; }
    std::optional<std::string> levelData() const override { return mMap; }

private:
    std::string mId;
    std::int32_t mNumber;
    std::optional<std::string> mMap;
    std::shared_ptr<ILevelInfo> mNext;
};

// Finding a level to play by what a player or a script names.
class PlayableLevels {
public:
    // The id the built-in demo map answers to.
    static constexpr const char* DemoId = "demo_1";

    // A shipped level by id ("2018_12"): its level info asset "Levels/<series>/Info/<id>" when there is
    // one, else a level whose map comes from the main configuration's path for the id and whose next level
    // is the following number of the series when that map exists. Null when the id names no map.
    static std::shared_ptr<ILevelInfo> ById(const std::string& id);
    // A level from a map file. A file named like a level id ("2018_12.json") plays as that id and number;
    // any other name plays as "file_<name>" with number 0. The error says why when the file is missing.
    static engine::Result<std::shared_ptr<ILevelInfo>> FromFile(const std::filesystem::path& file);
    // The small built-in demo course (start island, a few jumps, a lava pit and a finish).
    static std::shared_ptr<ILevelInfo> Demo();
    // The demo course's map text.
    static std::string DemoMap();
    // What a command line names: DemoId, a map file, or a shipped level id; the error says why none fits.
    static engine::Result<std::shared_ptr<ILevelInfo>> Resolve(const std::string& idOrFile);
    // The first shipped level ("2018_1") when its map exists, else the demo.
    static std::shared_ptr<ILevelInfo> FirstOrDemo();
};

}  // namespace Skyhop
