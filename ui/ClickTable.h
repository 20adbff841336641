#pragma once

#include <initializer_list>

#include "engine/core/Ref.h"
#include "engine/ui/Button.h"

namespace Skyhop {

// One row of a screen's button table: a button of its layout and the method its click runs.
template <class Owner>
struct ClickRow {
    const engine::Ref<engine::Button>& button;
    void (Owner::*onClick)();
};

// Wires each present button of `table` to its method on `owner` (a component) for as long as the owner
// lives; a button the layout left out is skipped.
template <class Owner>
void WireClicks(Owner& owner, std::initializer_list<ClickRow<Owner>> table) {
    for (const ClickRow<Owner>& row : table)
        if (row.button)
            owner.Listen(row.button->onClick, [&owner, onClick = row.onClick] { (owner.*onClick)(); });
}

}  // namespace Skyhop
