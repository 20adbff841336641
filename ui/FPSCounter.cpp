/*
 * Counts frames over stretches of real time and writes the resulting rate to a text on the same
 * object.
 */
#include "ui/FPSCounter.h"

#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/data/Format.h"

namespace Skyhop {

void FPSCounter::Start() {
    m_FpsNextPeriod = engine::Time::realtimeSinceStartup() + fpsMeasurePeriod;
    m_GuiText = GetComponent<engine::Text>();
    if (m_GuiText) m_GuiText->SetText("");
}

void FPSCounter::Update() {
    m_FpsAccumulator++;
    if (engine::Time::realtimeSinceStartup() > m_FpsNextPeriod) {
        // 31 frames in 0.5 s give 62; any fraction is cut off.
        m_CurrentFps = int(float(m_FpsAccumulator) / fpsMeasurePeriod);
        m_FpsAccumulator = 0;
        // Steps from the old deadline, not from now, so a late frame does not push later periods
        // back.
        m_FpsNextPeriod += fpsMeasurePeriod;
        if (m_GuiText) m_GuiText->SetText(engine::FormatPattern(display, m_CurrentFps));
    }
}

}  // namespace Skyhop
