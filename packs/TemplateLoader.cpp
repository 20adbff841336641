/*
 * Holds the one registered pack item template behind a mutex: a scene layout stores it, and
 * screens get it back by value.
 */
#include "packs/TemplateLoader.h"

#include <mutex>

#include "engine/core/Log.h"

namespace Skyhop::Screen::ExternalCommunityLevels {

namespace {
std::mutex gMutex;
// Built on first use, so static initialisation order does not matter. Callers must hold gMutex
// while they use the reference.
engine::Template<PackItemView>& Registered() {
    static engine::Template<PackItemView> itemTemplate;
    return itemTemplate;
}
}  // namespace

engine::Template<PackItemView> TemplateLoader::LoadPackItemView() const {
    std::lock_guard lock(gMutex);
    if (!Registered()) engine::Log::Error(std::string("TemplateLoader: no template at ") + PackItemViewPath);
    return Registered();
}

void TemplateLoader::RegisterPackItemView(engine::Template<PackItemView> itemTemplate) {
    std::lock_guard lock(gMutex);
    Registered() = std::move(itemTemplate);
}

}  // namespace Skyhop::Screen::ExternalCommunityLevels
