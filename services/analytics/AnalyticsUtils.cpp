/*
 * Forwards a passed level to the analytics service; the platform check comes first, so elsewhere
 * this call creates no service.
 */
#include "services/analytics/AnalyticsUtils.h"

#include "engine/core/Application.h"
#include "services/analytics/AnalyticsService.h"

namespace Skyhop {

void AnalyticsUtils::TrackLevelCompleteById(const std::string& levelId, int through) {
    if (!engine::Application::isMobilePlatform()) return;
    Analytics::Get().LevelComplete(levelId, {{"Through", std::int64_t(through)}});
}

}  // namespace Skyhop
