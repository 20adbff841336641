/*
 * Ends an object's life in two steps, recorded in the control block shared with its Refs: first
 * marked gone, then freed.
 */
#include "engine/core/Object.h"

namespace engine {

Object::~Object() {
    mControl->alive = false;
    mControl->deleted = true;
}

void Object::Destroy(Object* obj) {
    if (!obj || obj->IsDestroyed()) return;
    obj->MarkDestroyed();
}

void Object::DestroyImmediate(Object* obj) {
    if (!obj || obj->mControl->deleted) return;
    // An object already marked by Destroy isn't marked twice, but is still torn down now.
    if (!obj->IsDestroyed()) obj->MarkDestroyed();
    obj->DestroyNow();
}

}  // namespace engine
