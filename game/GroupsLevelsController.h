#pragma once

#include <array>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {
class Button;
class ScrollRect;
}  // namespace engine

namespace Skyhop {

// The group chooser of the main series' selection screen: eight buttons labelled "Levels 1-99" … It adds
// no click listeners: what the buttons lead to is wired in the scene layout.
class GroupsLevelsController : public engine::Behaviour {
public:
    static constexpr int GroupCount = 8;
    // The range text of each group, in button order.
    static constexpr std::array<const char*, GroupCount> GroupRangeTexts{
        "1-99", "100-198", "199-297", "298-396", "397-495", "496-594", "595-693", "694-722"};

    engine::Ref<engine::Button> BackButton;
    engine::Ref<engine::Button> Levels_1_Group_Button;
    engine::Ref<engine::Button> Levels_2_Group_Button;
    engine::Ref<engine::Button> Levels_3_Group_Button;
    engine::Ref<engine::Button> Levels_4_Group_Button;
    engine::Ref<engine::Button> Levels_5_Group_Button;
    engine::Ref<engine::Button> Levels_6_Group_Button;
    engine::Ref<engine::Button> Levels_7_Group_Button;
    engine::Ref<engine::Button> Levels_8_Group_Button;
    engine::Ref<engine::ScrollRect> ScrollRect;

    // The eight group buttons in order.
    std::array<engine::Ref<engine::Button>, GroupCount> GroupButtons() const;
    // "{0} {1}" of the word "levels" and a group's range text ("Levels 1-99"); index 0..7.
    static std::string GroupLabel(int index);

    // Labels each group button (its first text widget, on it or below it).
    void Awake() override;
    // Scrolls the chooser to the top.
    void Start() override;
    // Removes every click listener of BackButton and the eight group buttons.
    void OnDestroy() override;
};

}  // namespace Skyhop
