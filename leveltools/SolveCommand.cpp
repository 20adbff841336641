// The level solve command: a map from a file or a shipped level id, solved, the route written and the
// verdict printed. Easy to get wrong: the exit code is the contract (0 passable, 1 not passable, 2 a map
// that can't be read or a route that can't be written), and the route is only written for a pass.
#include "leveltools/SolveCommand.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "engine/data/Files.h"
#include "engine/data/Json.h"
#include "engine/data/Resources.h"
#include "leveltools/Generator.h"
#include "leveltools/Solver.h"
#include "voxel/VoxelUtils.h"

namespace Skyhop::LevelTools {

namespace {

// Splits at the first underscore and ignores whatever follows a second one: 2018_12 gives 2018 and
// 12, community_31_x gives community and 31. The series isn't checked here, and the outputs may
// change even when the result is false.
bool ParseLevelId(const std::string& id, std::string& series, int& number) {
    const std::size_t us = id.find('_');
    if (us == std::string::npos || us == 0) return false;
    series = id.substr(0, us);
    std::string rest = id.substr(us + 1);
    if (std::size_t more = rest.find('_'); more != std::string::npos) rest = rest.substr(0, more);
    if (rest.empty()) return false;
    auto [p, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), number);
    // The number must use up the whole text: 12a stops at the a and fails, and a value too large
    // for an int fails through ec.
    return ec == std::errc{} && p == rest.data() + rest.size();
}

double Round3(double v) {
    return std::round(v * 1000.0) / 1000.0;
}

std::string Fixed(double v, int digits) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", digits, v);
    return buf;
}

}  // namespace

// The path is rebuilt from the parsed number, so 2018_012 leads to the map of 2018_12. It must
// match the mapPath ShippedLevels gives the same level. A main-series number isn't held to a range
// here; LoadMapArgument fails when nothing loads.
std::string LevelResourcePath(const std::string& id) {
    std::string series;
    int number = 0;
    if (!ParseLevelId(id, series, number)) return {};
    if (series == "2018") return "Levels/2018/2018_" + std::to_string(number);
    if (series == "community")
        for (const CommunityPack& pack : CommunityPacks())
            if (number >= pack.first && number <= pack.last)
                return "Levels/Community/" + pack.RangeText() + "/Community_" + std::to_string(number);
    return {};
}

engine::Result<Cubist::MapFileObject> LoadMapArgument(const std::string& target) {
    using R = engine::Result<Cubist::MapFileObject>;
    std::string text;
    std::error_code ec;
    // A file wins over a level id of the same name. With ec, errors come back as false instead of
    // throwing, so a missing file or a folder is tried as an id next.
    if (std::filesystem::is_regular_file(target, ec)) {
        engine::Result<std::string> read = engine::Files::ReadText(target);
        if (!read.ok()) return R::Failure("can't read " + target + ": " + read.error());
        text = std::move(read).value();
    } else {
        const std::string path = LevelResourcePath(target);
        if (path.empty()) return R::Failure(target + " is neither a map file nor a level id");
        std::optional<std::string> shipped = engine::Resources::LoadText(path);
        if (!shipped)
            return R::Failure("level " + target + ": no map at " + path + " in the shipped resources");
        text = std::move(*shipped);
    }
    engine::json::Result<Cubist::MapFileObject> map = engine::json::Read<Cubist::MapFileObject>(text);
    if (!map.ok()) return R::Failure(target + " is not a level map: " + map.error());
    // A map that parses may still be unplayable; stopping here makes that exit code 2 rather than
    // a not passable verdict.
    if (std::optional<std::string> problem = Cubist::PlayableProblem(map.value()))
        return R::Failure(target + " is not a playable map: " + *problem);
    return std::move(map).value();
}

int RunSolveCommand(const SolveCommandOptions& options, std::ostream& out, std::ostream& err) {
    engine::Result<Cubist::MapFileObject> map = LoadMapArgument(options.target);
    if (!map.ok()) {
        err << "skyhop level solve: " << map.error() << "\n";
        return 2;
    }
    LevelWorld world(map.value());
    SolveResult r = Solve(world);
    // Done before anything is printed, so a failed write returns 2 with no verdict on out. Without
    // a pass, a file already at that path stays as it was.
    if (r.passable && !options.routeOut.empty()) {
        const std::string text = "# Route for " + options.target + "\n" + FormatRouteScript(r.route);
        if (!engine::Files::WriteFileAtomic(options.routeOut, text)) {
            err << "skyhop level solve: can't write the route to " << options.routeOut << "\n";
            return 2;
        }
    }
    if (options.json) {
        engine::json::Value v = engine::json::Value::MakeObject();
        v.Set("verdict", r.passable ? "passable" : "not passable");
        // The other keys depend on the verdict, so a reader of this JSON must look at the verdict
        // first.
        if (r.passable) {
            const RouteMetrics& m = r.metrics;
            v.Set("time", Round3(m.time));
            v.Set("jumps", m.jumps);
            v.Set("longestGap", Round3(m.longestGap));
            v.Set("longJumps", m.longJumps);
            v.Set("heightGained", Round3(m.heightGained));
            v.Set("hazardsNear", m.hazardsNear);
            v.Set("steps", m.steps);
        } else {
            engine::json::Value at = engine::json::Value::MakeArray();
            at.Push(Round3(r.farthest.x));
            at.Push(Round3(r.farthest.y));
            at.Push(Round3(r.farthest.z));
            v.Set("farthest", std::move(at));
            // JSON has no infinity, which is what the distance is when there is no finish block to
            // measure to, so null stands in.
            v.Set("distanceToFinish", std::isfinite(r.farthestDistance)
                                          ? engine::json::Value(Round3(r.farthestDistance))
                                          : engine::json::Value(nullptr));
            v.Set("reason", r.reason);
        }
        out << engine::json::Write(v) << "\n";
    } else if (r.passable) {
        out << "passable: " << Fixed(r.metrics.time, 2) << " s, " << r.metrics.jumps
            << (r.metrics.jumps == 1 ? " jump" : " jumps") << "\n";
    } else {
        // The farthest point is the start or the resting spot nearest a finish block in a straight
        // line, not the one farthest from the start.
        out << "not passable: got as far as (" << Fixed(r.farthest.x, 2) << ", " << Fixed(r.farthest.y, 2)
            << ", " << Fixed(r.farthest.z, 2) << ")";
        if (std::isfinite(r.farthestDistance))
            out << ", " << Fixed(r.farthestDistance, 1) << " blocks from the nearest finish";
        out << " (" << r.reason << ")\n";
    }
    // A search that runs out of tries or time also ends as 1; only the reason tells it from a
    // level with no route.
    return r.passable ? 0 : 1;
}

}  // namespace Skyhop::LevelTools
