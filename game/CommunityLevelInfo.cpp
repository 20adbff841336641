/*
 * Builds level objects from their JSON text and finds the assets they name. FromJson reads the
 * text into a flat record and moves its fields into a level, leaving the next level and the logo
 * as resource paths that are resolved when someone asks for them. LoadAsset puts the file lookup
 * and the logging in front of it. A SpriteRef remembers both its picture and the fact that it
 * tried, and File keeps the map text once found, so these const getters change mutable state.
 */
#include "game/CommunityLevelInfo.h"

#include <tuple>

#include "engine/core/Log.h"
#include "engine/data/Json.h"
#include "engine/data/Resources.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture2D.h"
#include "game/ConfigAssets.h"
#include "game/GameConfig.h"

namespace Skyhop {

namespace {

// The asset as it is stored: links are resource paths.
struct CommunityLevelInfoRecord {
    std::string Type;
    std::string Id;
    std::int32_t Number = 0;
    std::string NextLevel;
    std::string LogoSprite;
    std::string Name;
    std::string CreatorName;
    std::string LevelFile;

    static constexpr auto JsonFields() {
        using engine::json::Field;
        using R = CommunityLevelInfoRecord;
        return std::make_tuple(Field("Type", &R::Type), Field("Id", &R::Id), Field("Number", &R::Number),
                               Field("NextLevel", &R::NextLevel), Field("LogoSprite", &R::LogoSprite),
                               Field("Name", &R::Name), Field("CreatorName", &R::CreatorName),
                               Field("LevelFile", &R::LevelFile));
    }
};

// A missing text gives null rather than an empty asset, so callers can tell "no file" from "a file
// with nothing in it".
std::shared_ptr<const TextAsset> LoadTextAsset(std::string_view path) {
    std::optional<std::string> text = engine::Resources::LoadText(path);
    if (!text) return nullptr;
    return std::make_shared<const TextAsset>(TextAsset{std::string(path), std::move(*text)});
}

}  // namespace

std::shared_ptr<CommunityLevelInfo> LevelInfoRef::Get() const {
    // Nothing is stored here: a link by path asks ConfigAssets again on every call, and an object
    // set in code hides the path.
    if (object) return object;
    if (path.empty()) return nullptr;
    return ConfigAssets::Load<CommunityLevelInfo>(path);
}

std::shared_ptr<engine::Sprite> SpriteRef::Get() const {
    if (_tried || path.empty()) return _sprite;
    // Set before loading, so a missing or broken picture is tried and logged once; later calls
    // return the null kept in _sprite.
    _tried = true;
    _sprite = Decode(path, engine::Resources::LoadBytes(path, "png"));
    return _sprite;
}

void SpriteRef::GetWhenReady(std::function<void(std::shared_ptr<engine::Sprite>)> done) const {
    if (_tried || path.empty()) {
        done(_sprite);
        return;
    }
    // A picture at hand is kept here, as Get keeps it. One that had to be fetched only goes to whoever
    // asked: this reference may be gone by then (its list rebuilt), and the next ask finds the file.
    auto fetched = std::make_shared<bool>(false);
    // The callback may run inside this call or after it, and `fetched` tells which: it turns true
    // once the call has returned. The path is copied into `file` because a late callback must not
    // read this object's members.
    engine::Resources::LoadBytesWhenReady(path, "png", [this, fetched, file = path, done](auto bytes) {
        if (*fetched) {
            done(Decode(file, bytes));
            return;
        }
        // Still inside the LoadBytesWhenReady call, so `this` is alive and may be written. A
        // failed decode is kept too, as a null with _tried set.
        _tried = true;
        _sprite = Decode(file, bytes);
        done(_sprite);
    });
    *fetched = true;
}

std::shared_ptr<engine::Sprite> SpriteRef::Decode(const std::string& path,
                                                  const std::optional<std::vector<std::uint8_t>>& bytes) {
    if (!bytes) {
        engine::Log::Warning("Level logo not found: " + path + ".png");
        return nullptr;
    }
    auto texture = std::make_shared<engine::Texture2D>();
    if (!texture->LoadImage(*bytes)) return nullptr;  // the decoder logged why
    const engine::Rect whole{0, 0, float(texture->width()), float(texture->height())};
    return engine::Sprite::Create(texture, whole, {0.5f, 0.5f});
}

void SpriteRef::Set(std::shared_ptr<engine::Sprite> sprite) {
    // Marking it as tried makes the given sprite final, even a null one: Get then returns it and
    // leaves the path alone.
    _sprite = std::move(sprite);
    _tried = true;
}

std::shared_ptr<const TextAsset> CommunityLevelInfo::File() const {
    if (_file) return _file;
    std::optional<std::string> path = GameConfig::Instance()->GetPathToLevelFile(Id);
    if (!path) return nullptr;
    _file = LoadTextAsset(*path);
    return _file;
}

std::shared_ptr<ILevelInfo> CommunityLevelInfo::nextLevel() const {
    return NextLevel.Get();
}

std::optional<std::string> CommunityLevelInfo::levelData() const {
    // File is virtual, so a CommunityLevelInfoV2 answers with its own LevelFile here and
    // GameConfig is not asked.
    std::shared_ptr<const TextAsset> file = File();
    if (!file) return std::nullopt;
    return file->text;
}

std::shared_ptr<CommunityLevelInfo> CommunityLevelInfo::FromJson(std::string_view json, std::string& error) {
    engine::json::Result<CommunityLevelInfoRecord> record =
        engine::json::Read<CommunityLevelInfoRecord>(json);
    if (!record.ok()) {
        error = record.error();
        return nullptr;
    }
    CommunityLevelInfoRecord& r = record.value();
    std::shared_ptr<CommunityLevelInfo> info;
    // An asset without a Type counts as a plain CommunityLevelInfo, whose LevelFile entry is
    // ignored.
    if (r.Type.empty() || r.Type == "CommunityLevelInfo") {
        info = std::make_shared<CommunityLevelInfo>();
    } else if (r.Type == "CommunityLevelInfoV2") {
        auto v2 = std::make_shared<CommunityLevelInfoV2>();
        // The map text is loaded right here, unlike the links below. If it is missing the level is
        // still returned, and its levelData gives nullopt.
        if (!r.LevelFile.empty()) {
            v2->LevelFile = LoadTextAsset(r.LevelFile);
            if (!v2->LevelFile)
                engine::Log::Error("Level " + r.Id + ": its LevelFile " + r.LevelFile + " is missing");
        }
        info = v2;
    } else {
        error = "unknown Type \"" + r.Type + "\" (CommunityLevelInfo or CommunityLevelInfoV2)";
        return nullptr;
    }
    // The moves come last because the messages above still read r.Id and r.Type.
    info->Id = std::move(r.Id);
    info->Number = r.Number;
    // Storing just the path keeps loading one level from pulling in the whole chain: reading
    // 2018_1 does not load 2018_2 until nextLevel is called.
    info->NextLevel.path = std::move(r.NextLevel);
    info->LogoSprite.path = std::move(r.LogoSprite);
    info->Name = std::move(r.Name);
    info->CreatorName = std::move(r.CreatorName);
    return info;
}

std::shared_ptr<CommunityLevelInfo> CommunityLevelInfo::LoadAsset(std::string_view path) {
    std::optional<std::string> text = engine::Resources::LoadText(path);
    if (!text) {
        engine::Log::Error("Level info not found: " + std::string(path));
        return nullptr;
    }
    std::string error;
    std::shared_ptr<CommunityLevelInfo> info = FromJson(*text, error);
    if (!info) engine::Log::Error("Level info " + std::string(path) + " is not valid: " + error);
    return info;
}

}  // namespace Skyhop
