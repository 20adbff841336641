/*
 * Supplies a level list for each group of the main series, taking the list resource where it loads
 * and otherwise cutting the group's range out of a series generated from the numbers. That series
 * is built at most once per call, when the first group needs it, so the groups cut from it share
 * level objects and their next-level links run across group borders.
 */
#include "game/MainSeriesLists.h"

#include <algorithm>
#include <vector>

#include "engine/core/Log.h"
#include "engine/data/Resources.h"
#include "game/CommunityLevelInfo.h"
#include "game/ConfigAssets.h"

namespace Skyhop {

namespace {

constexpr int GroupSize = 99;
constexpr int MainSeriesCount = 722;

// Level numbers start at 1: group 2 begins at (2 - 1) * 99 + 1 = 100.
int GroupFirst(int group) {
    return (group - 1) * GroupSize + 1;
}
// The cap shortens the last group: 8 * 99 = 792 becomes 722, so group 8 runs from 694 to 722.
int GroupLast(int group) {
    return std::min(group * GroupSize, MainSeriesCount);
}

// The whole series made from its numbers, each level linked to the next.
std::vector<std::shared_ptr<CommunityLevelInfo>> NumberedMainSeries() {
    std::vector<std::shared_ptr<CommunityLevelInfo>> series(MainSeriesCount);
    // Runs from the last level down so that the next one already exists when it is linked. Level n
    // sits at index n - 1, which makes series[n] level n + 1.
    for (int n = MainSeriesCount; n >= 1; --n) {
        auto info = std::make_shared<CommunityLevelInfo>();
        info->Id = "2018_" + std::to_string(n);
        info->Number = n;
        if (n < MainSeriesCount) info->NextLevel.object = series[std::size_t(n)];
        series[std::size_t(n - 1)] = std::move(info);
    }
    return series;
}

}  // namespace

std::string MainSeriesListPath(int group) {
    return "Levels/2018/Lists/Group_" + std::to_string(group);
}

std::array<std::shared_ptr<LevelsList>, GroupsLevelsController::GroupCount> MainSeriesGroupLists() {
    std::array<std::shared_ptr<LevelsList>, GroupsLevelsController::GroupCount> lists;
    std::vector<std::shared_ptr<CommunityLevelInfo>> numbered;
    for (int group = 1; group <= GroupsLevelsController::GroupCount; ++group) {
        const std::string path = MainSeriesListPath(group);
        std::shared_ptr<LevelsList>& list = lists[std::size_t(group - 1)];
        if (engine::Resources::Exists(path)) list = ConfigAssets::Load<LevelsList>(path);
        // Also catches a resource that exists but loads as null.
        if (list) continue;
        engine::Log::Warning("Levels2018Scene: no level list at " + path +
                             "; the group lists its levels by number");
        if (numbered.empty()) numbered = NumberedMainSeries();
        list = std::make_shared<LevelsList>();
        // Turns inclusive numbers into a half-open range: group 2, levels 100 to 198, takes
        // indices 99 up to but not including 198.
        list->Levels.assign(numbered.begin() + GroupFirst(group) - 1, numbered.begin() + GroupLast(group));
    }
    return lists;
}

}  // namespace Skyhop
