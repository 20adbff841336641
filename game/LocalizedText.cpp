#include "game/LocalizedText.h"

#include <exception>

#include "engine/core/Log.h"
#include "engine/ui/Text.h"
#include "game/StringsManager.h"

namespace Skyhop {

void LocalizedText::OnEnable() {
    // Start runs only in the frame after an activation; the canvas would draw the authored text once before.
    if (!mApplied && !WordKey.empty()) Apply();
}

void LocalizedText::Start() {
    if (!mApplied) Apply();
}

void LocalizedText::Apply() {
    mApplied = true;
    engine::Text* text = GetComponent<engine::Text>();
    if (WordKey.empty()) {
        engine::Log::Warning("WordKey is empty!", sceneObject());
        return;
    }
    if (!text) {
        engine::Log::Warning("Not found Text Component", sceneObject());
        return;
    }
    std::string value;
    try {
        value = StringsManager::Instance().GetString(WordKey);
    } catch (const std::exception& e) {
        // The strings file is broken; the table stays empty and this label keeps its authored text.
        engine::Log::Error(std::string("Strings could not be read: ") + e.what(), sceneObject());
    }
    if (value.empty()) {
        engine::Log::Warning("Not found text for key: " + WordKey, sceneObject());
        return;
    }
    text->SetText(value);
}

}  // namespace Skyhop
