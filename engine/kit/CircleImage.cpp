/*
 * Scales the point's offset from the rect's centre by the half-sizes, so the ellipse becomes a
 * unit circle whose edge counts as a hit.
 */
#include "engine/kit/CircleImage.h"

namespace engine {

bool CircleImage::IsRaycastLocationValid(Vector2 localPoint) const {
    const RectTransform* rt = rectTransform();
    if (!rt) return false;
    const Rect r = rt->rect();
    // Also keeps the divisions below from dividing by zero.
    if (r.width <= 0 || r.height <= 0) return false;
    const float dx = (localPoint.x - (r.x + r.width * 0.5f)) / (r.width * 0.5f);
    const float dy = (localPoint.y - (r.y + r.height * 0.5f)) / (r.height * 0.5f);
    return dx * dx + dy * dy <= 1.0f;
}

}  // namespace engine
