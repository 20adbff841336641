/*
 * Fills one row of the pack list: Init stores the pack and redraws the title, and OnDestroy drops
 * the button's click listeners.
 */
#include "packs/PackItemView.h"

#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "ui/ButtonExtentions.h"

namespace Skyhop {

void PackItemView::Init(const Skyhop::PackInfo& pack) {
    PackInfo = pack;
    UpdateCell();
}

void PackItemView::UpdateCell() {
    if (PackInfo && TitleText) TitleText->SetText(PackInfo->name);
}

void PackItemView::OnDestroy() {
    ButtonExtentions::DisposeOnClick(Button);
}

}  // namespace Skyhop
