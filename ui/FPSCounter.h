#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/ui/Text.h"

namespace Skyhop {

// Frames per second on the text widget of its object, refreshed every half second of real time.
class FPSCounter : public engine::Behaviour {
public:
    static constexpr float fpsMeasurePeriod = 0.5f;
    static constexpr const char* display = "{0} FPS";

    // Starts the first period and clears the text.
    void Start() override;
    // Counts the frame; at the end of a period shows twice the frames counted.
    void Update() override;

    // The last measured rate.
    int currentFps() const { return m_CurrentFps; }

private:
    int m_FpsAccumulator = 0;
    float m_FpsNextPeriod = 0;
    int m_CurrentFps = 0;
    engine::Ref<engine::Text> m_GuiText;
};

}  // namespace Skyhop
