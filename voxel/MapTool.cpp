// The map check and fmt commands: a map loaded layer by layer the way the terrain loads it, summed up or
// written back in the builder's own order. Easy to get wrong: a removal (id -1) from a chunk not yet made
// makes no chunk, just as in the terrain, or the chunk order and counts drift from the game's.
#include "voxel/MapTool.h"

#include <algorithm>
#include <charconv>
#include <list>
#include <set>
#include <unordered_map>

#include "engine/data/Files.h"
#include "engine/data/Json.h"
#include "engine/data/Resources.h"
#include "voxel/ChunkMath.h"
#include "voxel/ChunkRegistry.h"
#include "voxel/ChunkStorage.h"
#include "voxel/VoxelUtils.h"

namespace Cubist::MapTool {

namespace {

// Borrows the chunk key's hash with a fixed layer. A LoadedLayer holds one layer only, so the
// layer need not tell keys apart, and the same hash serves both chunk origins and local cells.
struct CellHash {
    std::size_t operator()(const engine::Vector3Int& c) const noexcept {
        return ChunkKeyHash{}(ChunkKey{c, Cubist::ChunkType::Common});
    }
};

// One layer loaded like the terrain does it: chunks in the order they were made, each with its cells.
struct LoadedLayer {
    struct LoadedChunk {
        engine::Vector3Int origin;
        std::unordered_map<engine::Vector3Int, std::int16_t, CellHash> cells;  // local cell -> id
    };
    // A list, because byOrigin keeps pointers to its elements: adding to a list never moves the
    // ones already there, while a growing vector would leave those pointers dangling. Its order is
    // the order the chunks were made in, which Canonical writes out.
    std::list<LoadedChunk> chunks;
    std::unordered_map<engine::Vector3Int, LoadedChunk*, CellHash> byOrigin;

    // Applies the entries in file order, so the last one for a cell decides what it holds.
    void Load(const std::vector<BlockEntity>& entries, int size) {
        for (const BlockEntity& e : entries) {
            const engine::Vector3Int cell{e.x, e.y, e.z};
            const engine::Vector3Int origin = ChunkMath::Origin(cell, size);
            auto it = byOrigin.find(origin);
            LoadedChunk* chunk = it == byOrigin.end() ? nullptr : it->second;
            if (!chunk) {
                if (e.id == Cell::EmptyId) continue;  // removing from a missing chunk makes none
                chunks.push_back({origin, {}});
                chunk = &chunks.back();
                byOrigin.emplace(origin, chunk);
            }
            const engine::Vector3Int local = cell - origin;
            if (e.id == Cell::EmptyId) {
                // The chunk stays even when its last cell goes: it keeps its place in the order
                // and still counts as a chunk.
                chunk->cells.erase(local);
            } else {
                chunk->cells[local] = e.id;
            }
        }
    }
};

// The layer numbering the whole file relies on: 0 common, 1 finish, 2 hurt. The names and chunk
// totals in Check and the choice of output list in Canonical follow the same order, so change them
// together. The result refers into the map, which must outlive it.
const std::vector<BlockEntity>& List(const MapFileObject& map, int i) {
    return i == 0 ? map.CommonBlocks : i == 1 ? map.FinishBlocks : map.HurtBlocks;
}

// Gives the shortest text that reads back as the same float, so 0.1f prints as 0.1 and not
// 0.100000. to_chars writes no terminating zero, so the string is cut at r.ptr.
std::string Number(float v) {
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

std::string CellText(engine::Vector3Int c) {
    std::string s = "(";
    s.append(std::to_string(c.x)).append(", ").append(std::to_string(c.y)).append(", ");
    s.append(std::to_string(c.z)).append(")");
    return s;
}

// Reasons go out as one line, whatever the parser put in them.
std::string OneLine(std::string text) {
    std::replace(text.begin(), text.end(), '\n', ' ');
    std::replace(text.begin(), text.end(), '\r', ' ');
    return text;
}

// Reads a map for either command; on failure it writes one line to err and returns nothing, which
// the callers turn into exit status 1. Check asks for the playable reader, fmt for the plain one.
std::optional<MapFileObject> ReadMap(const std::filesystem::path& file, const char* command,
                                     std::ostream& err, bool playable) {
    engine::Result<std::string> text = ReadMapText(file);
    if (!text.ok()) {
        err << "skyhop map " << command << ": cannot read " << file.string() << ": " << OneLine(text.error())
            << "\n";
        return std::nullopt;
    }
    try {
        return playable ? VoxelUtils::ReadPlayableMap(text.value())
                        : VoxelUtils::ReadMapFileObject(text.value());
    } catch (const engine::json::JsonError& e) {
        // A reason that starts with "not a playable map" completes the sentence after "is"; any
        // other gets "is not a level map:" in front. The test depends on the exact wording of the
        // reader's message.
        const std::string why = e.what();
        err << "skyhop map " << command << ": " << file.string()
            << (why.rfind("not a playable map", 0) == 0 ? " is " : " is not a level map: ") << OneLine(why)
            << "\n";
        return std::nullopt;
    }
}

}  // namespace

// Counts what is left after loading, beside the raw entry count. With ids 1 then 2 at one cell,
// and 3 then -1 at another in the same chunk, the layer has 4 entries, 1 block, 1 chunk and the
// single id 2.
MapSummary Summarise(const MapFileObject& map, int chunkSize) {
    MapSummary s;
    s.chunkSize = chunkSize < 1 ? 1 : chunkSize;
    // Shared by the three layers and ordered, so the ids come out ascending and without repeats.
    std::set<std::int16_t> ids;
    for (int i = 0; i < 3; ++i) {
        LoadedLayer layer;
        layer.Load(List(map, i), s.chunkSize);
        MapSummary::Layer& out = s.layers[std::size_t(i)];
        out.entries = List(map, i).size();
        out.chunks = layer.chunks.size();
        for (const auto& chunk : layer.chunks)
            for (const auto& [local, id] : chunk.cells) {
                const engine::Vector3Int c = chunk.origin + local;
                // The first block found in any layer seeds both corners. Starting from the origin
                // instead would stretch the box: blocks at x 5 to 7 would report a minimum of 0.
                if (s.empty) {
                    s.min = s.max = c;
                    s.empty = false;
                }
                s.min = {std::min(s.min.x, c.x), std::min(s.min.y, c.y), std::min(s.min.z, c.z)};
                s.max = {std::max(s.max.x, c.x), std::max(s.max.y, c.y), std::max(s.max.z, c.z)};
                ids.insert(id);
                ++out.blocks;
            }
    }
    s.ids.assign(ids.begin(), ids.end());
    return s;
}

// Rewrites each layer as its loaded result: chunks in the order made, cells sorted within each,
// repeats merged and removals gone. The chunk size shapes the order; with the same size, a second
// pass over the output changes nothing.
MapFileObject Canonical(const MapFileObject& map, int chunkSize) {
    const int size = chunkSize < 1 ? 1 : chunkSize;
    MapFileObject out;
    out.StartPositionInfo = map.StartPositionInfo;
    for (int i = 0; i < 3; ++i) {
        LoadedLayer layer;
        layer.Load(List(map, i), size);
        std::vector<BlockEntity>& list = i == 0   ? out.CommonBlocks
                                         : i == 1 ? out.FinishBlocks
                                                  : out.HurtBlocks;
        for (const auto& chunk : layer.chunks) {
            // The hash map's iteration order is unspecified, so the cells are copied out and
            // sorted; otherwise the same map could give different text. Sorting by local cell
            // equals sorting by world cell here, since one origin is added to all of them.
            std::vector<std::pair<engine::Vector3Int, std::int16_t>> cells(chunk.cells.begin(),
                                                                           chunk.cells.end());
            std::sort(cells.begin(), cells.end(), [](const auto& a, const auto& b) {
                return std::tie(a.first.x, a.first.y, a.first.z) < std::tie(b.first.x, b.first.y, b.first.z);
            });
            for (const auto& [local, id] : cells) {
                const engine::Vector3Int c = chunk.origin + local;
                list.push_back({id, c.x, c.y, c.z});
            }
        }
    }
    return out;
}

// Fills in either the dictionary or the problem. A failure does not stop the check, which prints
// the problem in place of the missing ids.
Catalogue LoadDefaultCatalogue() {
    Catalogue c;
    std::optional<std::string> text = engine::Resources::LoadText(DefaultCataloguePath);
    if (!text) {
        c.problem = std::string("no catalogue at ") + DefaultCataloguePath;
        return c;
    }
    engine::json::Result<BlockDictionary> dict = engine::json::Read<BlockDictionary>(*text);
    if (!dict.ok()) {
        c.problem = std::string(DefaultCataloguePath) + " is not a block catalogue: " + OneLine(dict.error());
        return c;
    }
    c.dictionary = std::move(dict).value();
    return c;
}

// Returns 1 only when the map cannot be read. Ids missing from the catalogue are reported but
// still give 0.
int Check(const std::filesystem::path& file, const Catalogue& catalogue, std::ostream& out,
          std::ostream& err) {
    std::optional<MapFileObject> map = ReadMap(file, "check", err, true);
    if (!map) return 1;
    const MapSummary s = Summarise(*map);
    static const char* kNames[] = {"CommonBlocks", "FinishBlocks", "HurtBlocks"};
    out << file.string() << ": a level map\n";
    for (int i = 0; i < 3; ++i) {
        const auto& l = s.layers[std::size_t(i)];
        out << "  " << kNames[i] << ": " << l.blocks << (l.blocks == 1 ? " block" : " blocks");
        // The entry count appears only when repeats or removals make it differ, as in "1 block (4
        // entries)".
        if (l.entries != l.blocks) out << " (" << l.entries << (l.entries == 1 ? " entry)" : " entries)");
        out << "\n";
    }
    if (s.empty) {
        out << "  bounding box: none (no blocks)\n";
    } else {
        // Both ends belong to the box, hence the 1: from -3 to 4 is 8 cells. Widening before
        // subtracting keeps a very wide box from overflowing int.
        const auto span = [](int lo, int hi) { return std::to_string(std::int64_t(hi) - lo + 1); };
        out << "  bounding box: " << CellText(s.min) << " to " << CellText(s.max) << ", "
            << span(s.min.x, s.max.x) << " x " << span(s.min.y, s.max.y) << " x " << span(s.min.z, s.max.z)
            << " cells\n";
    }
    const StartPositionInfo& st = map->StartPositionInfo;
    out << "  start: (" << Number(st.posX) << ", " << Number(st.posY) << ", " << Number(st.posZ)
        << "), heading " << Number(st.rotY);
    if (st.IsZeroPosition()) out << " (zero: never set)";
    out << "\n";
    const std::size_t chunks = s.layers[0].chunks + s.layers[1].chunks + s.layers[2].chunks;
    out << "  chunks used: " << chunks << " (Common " << s.layers[0].chunks << ", Finish "
        << s.layers[1].chunks << ", Hurt " << s.layers[2].chunks << ") of " << s.chunkSize << "^3\n";
    out << "  ids missing from the default block catalogue: ";
    if (!catalogue.dictionary) {
        out << "not checked, " << catalogue.problem << "\n";
    } else {
        std::vector<std::int16_t> missing;
        for (std::int16_t id : s.ids)
            if (!catalogue.dictionary->Find(id)) missing.push_back(id);
        if (missing.empty()) out << "none";
        for (std::size_t i = 0; i < missing.size(); ++i) out << (i ? ", " : "") << missing[i];
        out << "\n";
    }
    return 0;
}

// Without an output the map's own file is the target. The whole text is built before anything is
// written, so a map that fails to read leaves the target untouched.
int Format(const std::filesystem::path& file, const std::optional<std::string>& output, std::ostream& out,
           std::ostream& err) {
    std::optional<MapFileObject> map = ReadMap(file, "fmt", err, false);
    if (!map) return 1;
    // ToJson ends without a line feed, so the file's last one is added here.
    const std::string text = Canonical(*map).ToJson() + "\n";
    // Only the map goes to out in this case, with no "wrote" line mixed into it.
    if (output && *output == "-") {
        out << text;
        return out.good() ? 0 : 1;
    }
    const std::filesystem::path given = output ? std::filesystem::path(*output) : file;
    // Only a regular file (or a new one) is replaced; through a link, its target is, and the output says so.
    std::filesystem::path target = given;
    std::error_code ec;
    // Also false when the path does not exist, so a new file goes on under the name given.
    const bool link = std::filesystem::is_symlink(given, ec);
    if (link) {
        target = std::filesystem::weakly_canonical(given, ec);
        if (ec) {
            err << "skyhop map fmt: cannot follow the link " << given.string() << ": " << ec.message()
                << " (nothing was written)\n";
            return 1;
        }
    }
    // The kind is compared as text, so these words must match what KindOf returns; "nothing" lets
    // a new file through.
    const std::string kind = engine::Files::KindOf(target);
    if (kind != "a regular file" && kind != "nothing") {
        err << "skyhop map fmt: " << target.string() << " is not a regular file (" << kind
            << "); nothing was written\n";
        return 1;
    }
    if (!engine::Files::WriteFileAtomic(target, text)) {
        err << "skyhop map fmt: cannot write " << target.string() << " (nothing was changed)\n";
        return 1;
    }
    if (link) {
        out << "wrote " << target.string() << " (through the link " << given.string() << ")\n";
        return 0;
    }
    out << "wrote " << target.string() << "\n";
    return 0;
}

}  // namespace Cubist::MapTool
