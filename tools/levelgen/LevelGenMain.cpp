// skyhop-levelgen: makes the main series and the built-in packs, each level proven passable, and checks
// folders of maps. Built optimised even in sanitizer builds; the tests run it as a subprocess.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "engine/data/Files.h"
#include "engine/data/Json.h"
#include "leveltools/Generator.h"
#include "leveltools/Random.h"
#include "leveltools/ShippedLevels.h"
#include "leveltools/Solver.h"
#include "voxel/VoxelUtils.h"

namespace fs = std::filesystem;
using namespace Skyhop::LevelTools;

namespace {

// One level to make. Generate or WriteAssets fills in the id, file, group, pack and number; one
// MakeLevels worker fills in the rest, and Report reads it after the workers have joined.
struct Task {
    std::string id;
    fs::path file;
    int group = 0;  // main-series group, or 0
    int pack = 0;   // pack number, or 0
    // Handed to GenerateMainLevel when pack is 0, otherwise to GeneratePackLevel together with
    // that pack.
    int number = 0;
    // Empty means the level was made and its file written. Report counts a task with any text here
    // as failed and leaves it out of the medians and the report's level list.
    std::string error;
    int attempts = 0;
    RouteMetrics metrics;
    std::vector<SetPiece> pieces;
    int headingChanges = 0, heightRange = 0;
    double seconds = 0;  // to make and solve it
    std::string text;
};

// Joins the names in the order given with ", " and keeps repeats, so a piece used twice in a
// course is named twice. An empty list gives an empty string.
std::string PieceList(const std::vector<SetPiece>& pieces) {
    std::string out;
    for (SetPiece p : pieces) out += std::string(out.empty() ? "" : ", ") + SetPieceName(p);
    return out;
}

// Takes its own copy because it sorts, so the caller's samples keep their order. An even count
// averages the middle two: 4, 1, 3, 2 sorts to 1, 2, 3, 4 and gives 2.5. No samples gives 0.
double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0;
}

// Keeps three decimals so the JSON report stays readable: 12.34567 becomes 12.346.
double Round3(double v) {
    return std::round(v * 1000.0) / 1000.0;
}

// Runs work(i) for every i in [0, count) on `jobs` threads.
template <class F>
void Parallel(std::size_t count, int jobs, F work) {
    // The shared counter hands each index to exactly one thread, so a slow item holds up only the
    // thread working on it. Items may finish in any order.
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < std::max(1, jobs); ++t)
        threads.emplace_back([&] {
            // Each thread steps the counter once past the end before it stops, so next finishes
            // above count; nothing reads it afterwards. An exception that escapes work would end
            // the program, so work has to report failure through its own data.
            for (std::size_t i = next++; i < count; i = next++) work(i);
        });
    // The threads use next, count and work by reference, so all must finish before this function
    // returns. The join also makes everything they wrote visible to the caller.
    for (std::thread& t : threads) t.join();
}

// The samples of one main-series group or one pack. Report adds one entry to every vector for each
// level that succeeded, so the vectors all have the length given by levels.
struct Row {
    std::string label;
    std::vector<double> jumps, gap, longJumps, time, height, hazards, headings, heightRange;
    int levels = 0, attempts = 0;
    int pieces[SetPieceCount] = {};  // levels each set piece occurs in
};

// Turns the samples into medians only here, from the same Row that PrintRow prints. The caller
// adds the "group" or "pack" number, which the row itself does not hold.
engine::json::Value RowJson(const Row& r) {
    engine::json::Value v = engine::json::Value::MakeObject();
    v.Set("label", r.label);
    v.Set("levels", r.levels);
    v.Set("attempts", r.attempts);
    v.Set("medianJumps", Round3(Median(r.jumps)));
    v.Set("medianLongestGap", Round3(Median(r.gap)));
    v.Set("medianLongJumps", Round3(Median(r.longJumps)));
    v.Set("medianTime", Round3(Median(r.time)));
    v.Set("medianHeightGained", Round3(Median(r.height)));
    v.Set("medianHazardsNear", Round3(Median(r.hazards)));
    v.Set("medianHeadingChanges", Round3(Median(r.headings)));
    v.Set("medianHeightRange", Round3(Median(r.heightRange)));
    engine::json::Value pieces = engine::json::Value::MakeObject();
    // A set piece that no level of the row contains is left out rather than written as 0.
    for (int i = 0; i < SetPieceCount; ++i)
        if (r.pieces[i]) pieces.Set(SetPieceName(SetPiece(i)), r.pieces[i]);
    v.Set("setPieces", std::move(pieces));
    return v;
}

void PrintRow(const Row& r) {
    std::printf(
        "%-22s %4d levels %4d tries  median: jumps %4.1f  longest gap %3.1f  3-gap jumps %4.1f  time %5.1f s"
        "  climb %4.1f  hazards %5.1f  corners %4.1f  height range %4.1f\n",
        r.label.c_str(), r.levels, r.attempts, Median(r.jumps), Median(r.gap), Median(r.longJumps),
        Median(r.time), Median(r.height), Median(r.hazards), Median(r.headings), Median(r.heightRange));
    // The second line has an empty label padded to the same 22 columns, so the piece counts line
    // up under the medians.
    std::string pieces;
    for (int i = 0; i < SetPieceCount; ++i)
        if (r.pieces[i])
            pieces += std::string(pieces.empty() ? "" : ", ") + SetPieceName(SetPiece(i)) + " " +
                      std::to_string(r.pieces[i]);
    std::printf("%-22s set pieces (levels): %s\n", "", pieces.c_str());
}

// Makes every task's level on `jobs` threads and writes its map file; returns the seconds it took.
double MakeLevels(std::vector<Task>& tasks, int jobs) {
    const auto started = std::chrono::steady_clock::now();
    // Each call touches only its own tasks[i], and the vector is not resized while threads run, so
    // the tasks need no lock.
    Parallel(tasks.size(), jobs, [&](std::size_t i) {
        Task& t = tasks[i];
        const auto began = std::chrono::steady_clock::now();
        engine::Result<GeneratedLevel> level = [&] {
            // Pack numbers start at 1 and the list at 0, so pack 1 is entry 0. The pack is tested
            // first: a task with a pack number never reaches the main-series generator.
            if (t.pack) return GeneratePackLevel(CommunityPacks()[std::size_t(t.pack - 1)], t.number);
            return GenerateMainLevel(t.number);
        }();
        // The task keeps its zero attempts and empty metrics, and no map file is written for it; a
        // file already at that path stays as it was.
        if (!level.ok()) {
            t.error = level.error();
            return;
        }
        t.attempts = level.value().attempts;
        t.metrics = level.value().solution.metrics;
        t.pieces = level.value().pieces;
        t.headingChanges = level.value().headingChanges;
        t.heightRange = level.value().heightRange;
        // Taken before the map is turned into text and written, so disk time is not part of a
        // level's own figure, though it is part of the total returned below.
        t.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        t.text = MapText(level.value().map);
        // A level that was solved but could not be saved also counts as failed, even though its
        // metrics are filled in.
        if (!engine::Files::WriteFileAtomic(t.file, t.text)) t.error = "can't write " + t.file.string();
    });
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
}

// Prints the per-group and per-pack medians and the failures, writes the JSON report when asked;
// returns the number of levels that failed, or -1 when the report could not be written.
int Report(const std::vector<Task>& tasks, double seconds, const std::string& reportFile) {
    // Groups come first, then packs: group g sits at index g - 1 and pack p at GroupCount + p - 1.
    // The row lookup and the JSON numbering below both rely on this layout.
    std::vector<Row> rows(GroupCount + CommunityPacks().size());
    for (int g = 0; g < GroupCount; ++g)
        rows[std::size_t(g)].label = "group " + std::to_string(g + 1) + " (" +
                                     std::to_string(Groups[g].first) + "-" + std::to_string(Groups[g].last) +
                                     ")";
    for (std::size_t p = 0; p < CommunityPacks().size(); ++p)
        rows[GroupCount + p].label = "pack " + CommunityPacks()[p].name;
    int failures = 0;
    engine::json::Value levels = engine::json::Value::MakeArray();
    for (const Task& t : tasks) {
        // Failures are printed here, after all threads are done, so the messages come in task
        // order and do not interleave.
        if (!t.error.empty()) {
            std::fprintf(stderr, "skyhop-levelgen: %s\n", t.error.c_str());
            ++failures;
            continue;
        }
        // A task with neither a pack nor a group gets no row; it still appears in the report's
        // level list and in the total.
        Row* row = t.pack    ? &rows[std::size_t(GroupCount + t.pack - 1)]
                   : t.group ? &rows[std::size_t(t.group - 1)]
                             : nullptr;
        if (row) {
            row->levels++;
            row->attempts += t.attempts;
            row->jumps.push_back(t.metrics.jumps);
            row->gap.push_back(t.metrics.longestGap);
            row->longJumps.push_back(t.metrics.longJumps);
            row->time.push_back(t.metrics.time);
            row->height.push_back(t.metrics.heightGained);
            row->hazards.push_back(t.metrics.hazardsNear);
            row->headings.push_back(t.headingChanges);
            row->heightRange.push_back(t.heightRange);
            // The set drops repeats, since the row counts levels and not occurrences: a course
            // with the same piece three times adds 1.
            std::set<SetPiece> seen(t.pieces.begin(), t.pieces.end());
            for (SetPiece p : seen) row->pieces[int(p)]++;
        }
        engine::json::Value v = engine::json::Value::MakeObject();
        v.Set("id", t.id);
        v.Set("group", t.group);
        v.Set("pack", t.pack);
        v.Set("attempts", t.attempts);
        v.Set("jumps", t.metrics.jumps);
        v.Set("longestGap", Round3(t.metrics.longestGap));
        v.Set("longJumps", t.metrics.longJumps);
        v.Set("time", Round3(t.metrics.time));
        v.Set("heightGained", Round3(t.metrics.heightGained));
        v.Set("hazardsNear", t.metrics.hazardsNear);
        v.Set("headingChanges", t.headingChanges);
        v.Set("heightRange", t.heightRange);
        v.Set("setPieces", PieceList(t.pieces));
        v.Set("seconds", Round3(t.seconds));
        levels.Push(std::move(v));
    }
    engine::json::Value groups = engine::json::Value::MakeArray();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // With a narrow range, a large step or no packs, many rows stay empty. They are neither
        // printed nor reported, so their medians of 0 can't be taken for results.
        if (rows[i].levels == 0) continue;
        PrintRow(rows[i]);
        engine::json::Value v = RowJson(rows[i]);
        // Undoes the index layout of rows to get back the numbers that start at 1.
        if (i < GroupCount)
            v.Set("group", int(i) + 1);
        else
            v.Set("pack", int(i - GroupCount) + 1);
        groups.Push(std::move(v));
    }
    std::printf("made %zu levels in %.1f s (%d failed)\n", tasks.size() - std::size_t(failures), seconds,
                failures);
    if (!reportFile.empty()) {
        engine::json::Value report = engine::json::Value::MakeObject();
        report.Set("seconds", Round3(seconds));
        report.Set("groups", std::move(groups));
        report.Set("levels", std::move(levels));
        // A failed report gives -1 so that callers can tell it from a count of failed levels,
        // where 0 means success.
        if (!engine::Files::WriteFileAtomic(reportFile, engine::json::Write(report, true) + "\n")) {
            std::fprintf(stderr, "skyhop-levelgen: can't write the report %s\n", reportFile.c_str());
            return -1;
        }
    }
    return failures;
}

// Makes a chosen range of the main series and, if asked, every pack. The result is the exit code:
// 0 when all is well, 1 when a level failed, 2 when the report could not be written.
int Generate(const fs::path& out, int from, int to, int every, bool packs, int jobs,
             const std::string& reportFile) {
    std::vector<Task> tasks;
    // Counting starts at from, not at a multiple of every: from 1 to 25 with a step of 10 makes 1,
    // 11 and 21. When to is below from, as with --to 0, no main-series level is made, which leaves
    // just the packs if they were asked for.
    for (int n = from; n <= to; n += every) {
        Task t;
        t.id = "2018_" + std::to_string(n);
        t.file = out / "2018" / (t.id + ".json");
        t.group = GroupOf(n);
        t.number = n;
        tasks.push_back(t);
    }
    if (packs)
        for (const CommunityPack& p : CommunityPacks())
            for (const PackLevel& l : p.levels) {
                Task t;
                t.id = l.id;
                t.file =
                    out / "Community" / p.RangeText() / ("Community_" + std::to_string(l.number) + ".json");
                // The group stays 0, so Report files this level under its pack.
                t.pack = p.number;
                t.number = l.number;
                tasks.push_back(t);
            }
    const double seconds = MakeLevels(tasks, jobs);
    const int failures = Report(tasks, seconds, reportFile);
    return failures < 0 ? 2 : failures ? 1 : 0;
}

// Writes one generated asset; false (and a line on stderr) when it can't.
bool WriteAsset(const fs::path& file, const std::string& text, std::set<fs::path>& written) {
    // PruneStale compares paths as text, so both sides are normalised the same way: "a/./b" and
    // "a/b" must count as one file. The walk there also has to start from the same assets path
    // that was used to build this one.
    written.insert(file.lexically_normal());
    if (engine::Files::WriteFileAtomic(file, text)) return true;
    std::fprintf(stderr, "skyhop-levelgen: can't write %s\n", file.string().c_str());
    return false;
}

// Removes the files a run before left in the level folders that this run did not write (a level or a
// pack that is no longer shipped). Links are source assets and stay.
void PruneStale(const fs::path& assets, const std::set<fs::path>& written) {
    // Only these trees are ever cleaned; the lists and configs written elsewhere are not looked
    // at. A folder that does not exist sets ec, and the loop body is then skipped.
    for (const char* folder : {"Levels/2018", "Levels/Community", "Levels/community"}) {
        std::error_code ec;
        // Collected first and deleted after the walk, because whether a directory iterator notices
        // files removed under it is unspecified.
        std::vector<fs::path> stale;
        for (fs::recursive_directory_iterator it(assets / folder, ec), end; !ec && it != end;
             it.increment(ec))
            if (!it->is_symlink() && it->is_regular_file() && !written.count(it->path().lexically_normal()))
                stale.push_back(it->path());
        // A file that can't be removed is passed over without a message and is still included in
        // the count printed below.
        for (const fs::path& file : stale) fs::remove(file, ec);
        if (!stale.empty())
            std::printf("removed %zu stale files under %s\n", stale.size(),
                        (assets / folder).string().c_str());
    }
}

// The whole shipped set under an assets folder: every map (solved), the level infos, the group and pack
// lists, the packs asset, MainConfig and default_level; and, when asked, the list of maps to preview
// ("<map path>\t<logo path>" per line, one line per picture).
int WriteAssets(const fs::path& assets, LogoMode logos, const std::string& previewList, int jobs,
                const std::string& reportFile) {
    const std::vector<ShippedLevel> shipped = ShippedLevels(logos);
    std::vector<Task> tasks;
    for (const ShippedLevel& l : shipped) {
        Task t;
        t.id = l.id;
        t.file = AssetFile(assets, l.mapPath, "json");
        t.group = l.group;
        t.pack = l.pack;
        t.number = l.serial;
        tasks.push_back(t);
    }
    // The maps go to disk during this call, before any of the infos and lists that refer to them.
    const double seconds = MakeLevels(tasks, jobs);
    const int failures = Report(tasks, seconds, reportFile);
    // Any failed level stops the run here, with the infos and lists not rewritten and nothing
    // pruned. The maps that did succeed have already replaced the earlier ones.
    if (failures < 0) return 2;
    if (failures > 0) return 1;

    std::set<fs::path> written;
    // MakeLevels writes the maps without going through WriteAsset, so they are added by hand.
    // Without this, PruneStale would delete every map just made.
    for (const Task& t : tasks) written.insert(t.file.lexically_normal());
    // The &= below evaluates its right side even when ok is already false, so each file is
    // attempted and each failure gets its own line on stderr.
    bool ok = true;
    for (const ShippedLevel& l : shipped)
        ok &= WriteAsset(AssetFile(assets, l.infoPath, "json"), LevelInfoJson(l), written);
    for (int g = 1; g <= GroupCount; ++g)
        ok &= WriteAsset(AssetFile(assets, GroupListPath(g), "json"), GroupListJson(g), written);
    for (const CommunityPack& p : CommunityPacks())
        ok &= WriteAsset(AssetFile(assets, PackListPath(p.number), "json"), PackListJson(p.number), written);
    ok &= WriteAsset(AssetFile(assets, PacksAssetPath, "json"), PacksJson(), written);
    ok &= WriteAsset(AssetFile(assets, MainConfigPath, "json"), MainConfigJson(), written);
    ok &= WriteAsset(AssetFile(assets, DefaultLevelPath, "json"), MapText(DefaultLevelMap()), written);
    if (!previewList.empty()) {
        std::string list;
        std::set<std::string> pictures;
        // insert reports true only the first time a path is seen. When several levels share a logo
        // path, the first of them in shipped order supplies the picture.
        for (const ShippedLevel& l : shipped)
            if (pictures.insert(l.logoPath).second) list += l.mapPath + "\t" + l.logoPath + "\n";
        if (!engine::Files::WriteFileAtomic(previewList, list)) {
            std::fprintf(stderr, "skyhop-levelgen: can't write the preview list %s\n", previewList.c_str());
            ok = false;
        }
    }
    // Files left from an earlier run are removed only once everything new is in place, so a failed
    // write never leads to a deletion.
    if (!ok) return 2;
    PruneStale(assets, written);
    std::printf(
        "wrote %zu levels with their infos, %d group lists, %zu packs, MainConfig and default_level "
        "under %s\n",
        shipped.size(), GroupCount, CommunityPacks().size(), assets.string().c_str());
    return 0;
}

// Builds every set piece alone at the severity of each group, `seeds` candidates each, and solves them:
// a piece passes when most of its candidates can be passed. Prints a line per piece.
int Pieces(int seeds, int jobs) {
    // Results for one piece at one group's severity. Candidates whose layout could not be built
    // count in neither number, so passable is at most built.
    struct Cell {
        int built = 0, passable = 0;
    };
    // A flat table with one row of GroupCount cells per piece. If GroupCount were 10, cell 23
    // would be piece 2 at group 4. Each cell is written by a single thread, so plain ints are
    // enough.
    std::vector<Cell> cells(std::size_t(SetPieceCount * GroupCount));
    Parallel(cells.size(), jobs, [&](std::size_t i) {
        const SetPiece piece = SetPiece(int(i) / GroupCount);
        const int group = int(i) % GroupCount + 1;
        const CourseParams params = PieceParams(piece, group);
        for (int s = 0; s < seeds; ++s) {
            // The seed comes from the cell index and the candidate number alone, so the candidates
            // do not depend on how many threads run or on which one picks up the cell.
            engine::Result<CourseLayout> layout = BuildLayout(params, Random::Mix(i, std::uint64_t(s)));
            if (!layout.ok()) continue;
            ++cells[i].built;
            LevelWorld world(layout.value().map);
            SolveResult r = Solve(world);
            if (r.passable)
                ++cells[i].passable;
            else if (std::getenv("SKYHOP_PIECE_WHY"))
                std::fprintf(stderr, "%s g%d: %s\n", SetPieceName(piece), group, r.reason.c_str());
        }
    });
    int weak = 0;
    for (int p = 0; p < SetPieceCount; ++p) {
        std::string line;
        bool ok = true;
        for (int g = 0; g < GroupCount; ++g) {
            const Cell& c = cells[std::size_t(p * GroupCount + g)];
            line += " " + std::to_string(c.passable) + "/" + std::to_string(c.built);
            // A strict majority is needed in every group: 5 of 8 is enough, 4 of 8 is not. A cell
            // where nothing could be built also marks the piece as weak.
            ok &= c.built > 0 && c.passable * 2 > c.built;
        }
        std::printf("%-16s %s %s\n", SetPieceName(SetPiece(p)), ok ? "ok  " : "WEAK", line.c_str());
        // Adds 1 for a weak piece and 0 for a good one.
        weak += !ok;
    }
    std::printf("%d set pieces, %d weak (passable candidates of %d per group 1..%d)\n", SetPieceCount, weak,
                seeds, GroupCount);
    // One weak piece is enough to make the exit code 1.
    return weak ? 1 : 0;
}

// Solves every map named: a file as it is, a folder's .json files at any depth.
int Check(const std::vector<std::string>& paths, int jobs) {
    std::vector<fs::path> files;
    for (const std::string& path : paths) {
        std::error_code ec;
        // A path that names a file is taken whatever its extension; the .json filter applies only
        // to files found by walking a folder.
        if (fs::is_regular_file(path, ec)) {
            files.push_back(path);
            continue;
        }
        std::vector<fs::path> found;
        for (fs::recursive_directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec))
            if (it->is_regular_file() && it->path().extension() == ".json") found.push_back(it->path());
        // A path that is missing, can't be walked or holds no maps ends the whole check with 2
        // before anything is solved, so a mistyped folder can't pass as a clean result.
        if (ec || found.empty()) {
            std::fprintf(stderr, "skyhop-levelgen: no maps under %s\n", path.c_str());
            return 2;
        }
        // Directory order is unspecified, so sorting gives the same output on every run. The paths
        // keep the order in which they were named; only the files within a folder are sorted.
        std::sort(found.begin(), found.end());
        files.insert(files.end(), found.begin(), found.end());
    }
    // One slot per file lets the threads write without a lock and lets the lines print in file
    // order afterwards. A slot left empty means the map is passable, which is why nothing is
    // printed for it.
    std::vector<std::string> verdicts(files.size());
    // These two are shared by all workers, unlike the verdict slots, and so must be atomic.
    std::atomic<int> unreadable{0}, failed{0};
    const auto started = std::chrono::steady_clock::now();
    Parallel(files.size(), jobs, [&](std::size_t i) {
        const std::string name = files[i].stem().string();
        engine::Result<std::string> text = engine::Files::ReadText(files[i]);
        engine::json::Result<Cubist::MapFileObject> map =
            text.ok() ? engine::json::Read<Cubist::MapFileObject>(text.value())
                      : engine::json::Result<Cubist::MapFileObject>::Failure(text.error());
        // A file that can't be read and one that does not parse both end up here, and neither is
        // counted as not passable.
        if (!map.ok()) {
            verdicts[i] = name + ": unreadable: " + map.error();
            ++unreadable;
            return;
        }
        LevelWorld world(map.value());
        SolveResult r = Solve(world);
        if (!r.passable) {
            verdicts[i] = name + ": not passable (" + r.reason + ")";
            ++failed;
        }
    });
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    for (const std::string& v : verdicts)
        if (!v.empty()) std::printf("%s\n", v.c_str());
    std::printf("checked %zu maps in %.1f s: %d not passable, %d unreadable\n", files.size(), seconds,
                failed.load(), unreadable.load());
    // Unreadable maps take precedence: one unreadable and five impassable maps give 2, not 1.
    return unreadable ? 2 : failed ? 1 : 0;
}

}  // namespace

// Parses the options and runs exactly one mode. The order of the tests decides when several are
// given: --check, then --pieces, then --assets, then --out.
int main(int argc, char** argv) {
    CLI::App app{"skyhop-levelgen: makes Skyhop's levels, every one solved, and checks folders of maps"};
    std::string out, assets, report, previewList, logos = "per-level";
    std::vector<std::string> check;
    int from = 1, to = MainSeriesCount, every = 1;
    // hardware_concurrency may return 0 when the number of cores is unknown, hence the minimum of
    // 1.
    int jobs = int(std::max(1u, std::thread::hardware_concurrency()));
    bool packs = false;
    int pieces = 0;
    app.add_option("--out", out,
                   "Levels folder to write (2018/2018_N.json, Community/<range>/Community_N.json)");
    app.add_option("--assets", assets,
                   "Resource root to write the whole shipped set into: maps, level infos, group and pack "
                   "lists, the packs, MainConfig and default_level");
    app.add_option("--logos", logos, "With --assets: a picture per level, or one per group and pack")
        ->check(CLI::IsMember({"per-level", "per-group"}));
    app.add_option("--preview-list", previewList,
                   "With --assets: write the maps to picture here, \"<map>\\t<logo>\" per line");
    app.add_option("--from", from, "First main-series level")->check(CLI::Range(1, MainSeriesCount));
    app.add_option("--to", to, "Last main-series level")->check(CLI::Range(0, MainSeriesCount));
    app.add_option("--every", every, "Make every K-th level only (samples)")->check(CLI::PositiveNumber);
    app.add_flag("--packs", packs, "Also make the built-in community packs");
    app.add_option("--jobs", jobs, "Worker threads")->check(CLI::PositiveNumber);
    app.add_option("--report", report, "Write per-level and per-group route metrics as JSON here");
    app.add_option("--check", check,
                   "Solve these map files, and every .json map under these folders, instead; name the ones "
                   "not passable");
    app.add_option("--pieces", pieces,
                   "Instead: build each set piece alone N times at every group's severity and solve them")
        ->check(CLI::PositiveNumber);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // CLI11 reports --help through this exception too. exit prints the help or the error
        // message and returns the matching exit code, which is 0 for help.
        return app.exit(e);
    }
    if (!check.empty()) return Check(check, jobs);
    if (pieces > 0) return Pieces(pieces, jobs);
    if (!assets.empty()) {
        // The --assets mode fixes its own paths under the resource root, so a second output folder
        // is refused instead of being silently ignored.
        if (!out.empty()) {
            std::fprintf(stderr, "skyhop-levelgen: --assets writes the whole shipped set; drop --out\n");
            return 2;
        }
        // The IsMember check on --logos lets only two words through, so anything other than
        // "per-group" here is "per-level".
        return WriteAssets(assets, logos == "per-group" ? LogoMode::PerGroup : LogoMode::PerLevel,
                           previewList, jobs, report);
    }
    if (out.empty()) {
        std::fprintf(stderr,
                     "skyhop-levelgen: --out DIR or --check DIR is needed (or --assets DIR for the shipped "
                     "set)\n");
        return 2;
    }
    // The range, step and --packs options take effect only in this mode; the shipped set always
    // comes whole from ShippedLevels.
    return Generate(out, from, to, every, packs, jobs, report);
}
