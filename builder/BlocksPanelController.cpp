/*
 * Builds a grid of clickable block pictures when the component starts, and turns a click into an
 * event that carries the chosen kind. The running number k = row * Tiling + column ties the parts
 * together: it names the item, finds its hover text and, on a click, finds the entry in the
 * terrain's block dictionary. Hovering is handled by the items themselves, which write into one
 * shared label. The click listeners hold a pointer to the controller, so its destruction has to
 * remove them.
 */
#include "builder/BlocksPanelController.h"

#include <cctype>

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Graphic.h"
#include "game/StringsManager.h"
#include "voxel/VoxelTerrain.h"

namespace Skyhop::BuildingGame {

namespace {
engine::Button* FirstButton(engine::SceneObject* root) {
    return root->GetComponentInChildren<engine::Button>(true);
}
}  // namespace

void BlockItem::OnSelect() {
    engine::Log::Info("OnSelect");
}

void BlockItem::OnDeselect() {
    engine::Log::Info("OnDeselect");
}

void BlockItem::NameIn(engine::Ref<engine::Text> label, std::string name) {
    mLabel = std::move(label);
    mName = std::move(name);
}

void BlockItem::OnPointerEnter(engine::PointerEventData&) {
    if (mLabel) mLabel->SetText(mName);
}

void BlockItem::OnPointerExit(engine::PointerEventData&) {
    // Another item entered first may already have its name there.
    if (mLabel && mLabel->text() == mName) mLabel->SetText("");
}

std::string BlocksPanelController::DisplayName(const Cubist::BlockInfo& block) {
    std::string key = "block_";
    // The cast to unsigned char matters: std::tolower is undefined for a negative char, which a
    // non-ASCII letter can be.
    for (char ch : block.blockName)
        key += ch == ' ' ? '_' : char(std::tolower(static_cast<unsigned char>(ch)));
    return StringsManager::Instance().GetString(key, block.blockName);
}

// The y is negative: row 0 gives -0.125, which under a repeating texture is the same strip as
// 0.875, the top eighth of the sheet.
engine::Rect BlocksPanelController::ItemRect(std::int32_t row, std::int32_t column) {
    // A fixed eighth of the sheet, whatever Tiling says.
    return {0.125f * float(column), -0.125f * float(row + 1), 0.125f, 0.125f};
}

void BlocksPanelController::Start() {
    AddBlocks();
}

void BlocksPanelController::AddBlocks() {
    if (Tiling <= 0) return;
    engine::RectTransform* content = ScrollRect ? ScrollRect->content.get() : nullptr;
    if (!content) {
        engine::Log::Error("BlocksPanelController: no scroll view content for the items", sceneObject());
        return;
    }
    for (std::int32_t r = 0; r < Tiling; ++r) {
        for (std::int32_t c = 0; c < Tiling; ++c) {
            // With Tiling 8, row 1, column 2 gives k = 10, which is both the number in the item's
            // name and its index in blocksInfo.
            const std::int32_t k = r * Tiling + c;
            if (k == BlocksCount - 1) return;
            BlockItem* item = BlockItemView.Instantiate(content->sceneObject());
            if (!item) return;
            item->transform().SetLocalScale({1, 1, 1});
            // Numbered, so a script or a test can tap kind k.
            item->sceneObject()->name = "BlockItem" + std::to_string(k);
            if (auto* image = item->GetComponent<engine::RawImage>()) {
                image->texture = Texture;
                image->uvRect = ItemRect(r, c);
            }
            // An item without a dictionary entry gets no hover name; its click is checked again in
            // OnItemClicked, against the dictionary as it is then.
            if (Terrain && Terrain->blockDictionary && std::size_t(k) < Terrain->blockDictionary->size())
                item->NameIn(BlockNameText,
                             DisplayName(Terrain->blockDictionary->blocksInfo[std::size_t(k)]));
            if (engine::Button* button = FirstButton(item->sceneObject())) {
                // The listener keeps a Ref rather than a bare pointer, so OnItemClicked can tell
                // that the item is gone.
                engine::Ref<engine::SceneObject> ref(item->sceneObject());
                button->onClick.AddListener([this, ref, k] { OnItemClicked(ref, k); });
                mItemButtons.emplace_back(button);
            }
        }
    }
}

void BlocksPanelController::OnItemClicked(engine::Ref<engine::SceneObject> item, std::int32_t index) {
    if (BlockSelectionEvent.Count() == 0 || !item) return;
    const auto* image = item->GetComponent<engine::RawImage>();
    const Cubist::VoxelTerrain* terrain = Terrain.get();
    // The palette is laid out to match the catalogue; an item beyond it reports nothing.
    if (!terrain || !terrain->blockDictionary || std::size_t(index) >= terrain->blockDictionary->size()) {
        engine::Log::Warning("BlocksPanelController: item " + std::to_string(index) + " has no block kind",
                             sceneObject());
        return;
    }
    SelectedBlock block{image ? image->uvRect : engine::Rect{}, terrain->blockDictionary->blocksInfo[std::size_t(index)]};
    BlockSelectionEvent.Invoke(block);
}

void BlocksPanelController::OnDestroy() {
    // A button may have been destroyed before the controller, hence the test of the Ref.
    for (const engine::Ref<engine::Button>& b : mItemButtons)
        if (b) b->onClick.RemoveAllListeners();
}

}  // namespace Skyhop::BuildingGame
