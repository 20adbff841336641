/*
 * Labels the eight group buttons, scrolls their list to the top and clears their click listeners
 * at the end. GroupButtons fixes the order that ties a button to its range text, so labelling and
 * clean-up both go through it.
 */
#include "game/GroupsLevelsController.h"

#include <string>

#include "engine/core/Log.h"
#include "engine/data/Format.h"
#include "engine/ui/Button.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"
#include "game/LevelInfoPanel.h"
#include "game/ScrollRectUtils.h"
#include "ui/ButtonExtentions.h"

namespace Skyhop {

std::array<engine::Ref<engine::Button>, GroupsLevelsController::GroupCount>
GroupsLevelsController::GroupButtons() const {
    // The position here is the index into GroupRangeTexts: swapping two entries would put the
    // wrong range on both buttons.
    return {Levels_1_Group_Button, Levels_2_Group_Button, Levels_3_Group_Button, Levels_4_Group_Button,
            Levels_5_Group_Button, Levels_6_Group_Button, Levels_7_Group_Button, Levels_8_Group_Button};
}

std::string GroupsLevelsController::GroupLabel(int index) {
    // Tested before the array access; an index such as -1 or 8 gives an empty label.
    if (index < 0 || index >= GroupCount) return {};
    return engine::FormatPattern("{0} {1}", LevelInfoPanel::Localised("levels"),
                                 GroupRangeTexts[std::size_t(index)]);
}

void GroupsLevelsController::Awake() {
    const auto buttons = GroupButtons();
    for (int i = 0; i < GroupCount; ++i) {
        const engine::Ref<engine::Button>& button = buttons[std::size_t(i)];
        // One unset button costs only its own label. The log counts from 1 to match the field
        // names, so index 0 is reported as button 1.
        if (!button) {
            engine::Log::Warning(
                "GroupsLevelsController: group button " + std::to_string(i + 1) + " is not set",
                sceneObject());
            continue;
        }
        engine::Text* label = button->GetComponentInChildren<engine::Text>(true);
        if (label) label->SetText(GroupLabel(i));
    }
}

void GroupsLevelsController::Start() {
    ScrollRectUtils::ScrollToTop(ScrollRect.get());
}

void GroupsLevelsController::OnDestroy() {
    ButtonExtentions::DisposeOnClick(BackButton);
    for (const engine::Ref<engine::Button>& button : GroupButtons()) ButtonExtentions::DisposeOnClick(button);
}

}  // namespace Skyhop
