#pragma once

#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace Cubist {

// Shows a block kind's icon in the raw image on its own object: one cell of an 8 x 8 icon sheet.
class BlockDisplayController : public engine::Behaviour {
public:
    // Points the image at the icon of kind `id`: x = id * 0.125, y = -0.125 - (id / 8) * 0.125, 0.125 wide
    // and high (with a repeating sheet: column id % 8 of row id / 8, rows from the top).
    void Display(std::int32_t id);
    // The rectangle Display(id) sets.
    static engine::Rect IconRect(std::int32_t id);

    void Start() override;
};

}  // namespace Cubist
