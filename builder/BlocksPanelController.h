#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/core/Template.h"
#include "engine/render/Texture2D.h"
#include "engine/ui/Button.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiEvent.h"
#include "voxel/BlockInfo.h"

namespace Cubist {
class VoxelTerrain;
}

namespace Skyhop::BuildingGame {

// What the palette reports when an item is clicked: the kind and the part of the sheet picturing it.
struct SelectedBlock {
    engine::Rect uvRect;
    Cubist::BlockInfo BlockInfo;
};

// A palette item's root; it only logs the UI's select and deselect notices (the item's button has to sit
// on the root for them to reach it).
class BlockItem : public engine::Behaviour,
                  public engine::ISelectHandler,
                  public engine::IDeselectHandler,
                  public engine::IPointerEnterHandler,
                  public engine::IPointerExitHandler {
public:
    void OnSelect() override;
    void OnDeselect() override;
    // The pointer over the item names its kind in `label` (the pictures alone do not say what a kind is).
    void NameIn(engine::Ref<engine::Text> label, std::string name);
    void OnPointerEnter(engine::PointerEventData& e) override;
    void OnPointerExit(engine::PointerEventData& e) override;

private:
    engine::Ref<engine::Text> mLabel;
    std::string mName;
};

// The block palette: one picture per kind, cut from the icon sheet row by row from the top left, in
// the catalogue's order; a click reports the kind.
class BlocksPanelController : public engine::Behaviour {
public:
    engine::Ref<engine::Button> BackButton;
    std::shared_ptr<engine::Texture2D> Texture;
    engine::Ref<engine::ScrollRect> ScrollRect;
    // One item: a raw image at its root and a button among its children (the root included).
    engine::Template<BlockItem> BlockItemView;
    engine::Ref<Cubist::VoxelTerrain> Terrain;
    std::int32_t Tiling = 8;
    std::int32_t BlocksCount = 23;
    engine::Event<const SelectedBlock&> BlockSelectionEvent;
    // Names the kind under the pointer; may be unset.
    engine::Ref<engine::Text> BlockNameText;

    // The kind's name in the player's language: the text of "block_" and its catalogue name in lower case
    // with underscores for spaces ("block_wood_planks"), else the catalogue name itself.
    static std::string DisplayName(const Cubist::BlockInfo& block);
    // The rectangle of item (row, column): x = 0.125 c, y = -0.125 (r + 1), 0.125 wide and high.
    static engine::Rect ItemRect(std::int32_t row, std::int32_t column);

    void Start() override;
    // Removes the items' click listeners.
    void OnDestroy() override;

private:
    void AddBlocks();
    void OnItemClicked(engine::Ref<engine::SceneObject> item, std::int32_t index);

    std::vector<engine::Ref<engine::Button>> mItemButtons;
};

}  // namespace Skyhop::BuildingGame
