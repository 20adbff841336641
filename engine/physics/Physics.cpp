// The registry of live colliders and ray casts over them: the face world for meshes, box tests for
// character controllers, the nearest hit of both kept. Easy to get wrong: a collider destroyed this frame
// must be missed at once though its faces leave the world only at the end of the frame.
#include "engine/physics/Physics.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/CharacterController.h"

namespace engine {

namespace {

struct Registry {
    CollisionWorld world;
    std::unordered_map<std::uint32_t, Collider*> meshes;
    std::vector<CharacterController*> controllers;
    // Reused between registrations so its capacity is kept; cleared before each use.
    std::vector<Face> scratch;
};

// Never destroyed: colliders owned by static scenes may unregister during static teardown.
Registry& R() {
    static Registry* registry = new Registry;
    return *registry;
}

// Entry distance of a ray into a box; false when it misses it or starts inside it.
bool RayBox(Vector3 o, Vector3 d, const Bounds& b, float maxDistance, float& tHit, Vector3& normal) {
    float tEnter = -1, tExit = maxDistance;
    int enterAxis = -1;
    float enterSign = 0;
    const float os[3] = {o.x, o.y, o.z}, ds[3] = {d.x, d.y, d.z};
    const float lo[3] = {b.min.x, b.min.y, b.min.z}, hi[3] = {b.max.x, b.max.y, b.max.z};
    bool inside = true;
    for (int a = 0; a < 3; ++a) {
        // The comparison is strict, so a start exactly on a side is not inside: heading inwards,
        // it hits at distance 0.
        if (!(os[a] > lo[a] && os[a] < hi[a])) inside = false;
        if (ds[a] == 0) {
            if (os[a] < lo[a] || os[a] > hi[a]) return false;
            continue;
        }
        float t1 = (lo[a] - os[a]) / ds[a], t2 = (hi[a] - os[a]) / ds[a];
        float sign = -1;  // entering through the low side faces -axis
        // Example: a box from x 2 to 3 and a ray from x 5 along -x give t1 = 3 and t2 = 2;
        // swapped, the ray enters at 2 through the high side, so the normal is +x.
        if (t1 > t2) std::swap(t1, t2), sign = 1;
        if (t1 > tEnter) tEnter = t1, enterAxis = a, enterSign = sign;
        tExit = std::min(tExit, t2);
    }
    // A negative tEnter means the box lies behind the start or the ray is leaving it.
    if (inside || enterAxis < 0 || tEnter < 0 || tEnter > tExit) return false;
    tHit = tEnter;
    normal = {enterAxis == 0 ? enterSign : 0, enterAxis == 1 ? enterSign : 0, enterAxis == 2 ? enterSign : 0};
    return true;
}

}  // namespace

SceneObject* RaycastHit::sceneObject() const {
    return collider ? collider->sceneObject() : nullptr;
}
Transform* RaycastHit::transform() const {
    return collider ? &collider->transform() : nullptr;
}

const CollisionWorld& Physics::world() {
    return R().world;
}
// Faces added here under an id with no registered mesh still stop moving boxes, but
// Physics::Raycast passes them by.
CollisionWorld& Physics::MutableWorld() {
    return R().world;
}

// `hit` is written only when something is met. The negated comparison also turns away a NaN
// distance.
bool Physics::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance) {
    Registry& r = R();
    Vector3 o = ray.origin, d = ray.direction;
    if (d.sqrMagnitude() == 0 || !(maxDistance >= 0)) return false;
    float best = maxDistance;
    bool found = false;
    FaceHit fh;
    // A collider destroyed this frame is gone at once, though its faces leave only at the end of the frame.
    auto accept = [](std::uint32_t body, const void* ctx) {
        const auto& meshes = *static_cast<const std::unordered_map<std::uint32_t, Collider*>*>(ctx);
        auto it = meshes.find(body);
        return it != meshes.end() && !it->second->IsDestroyed();
    };
    if (r.world.Raycast(o, d, maxDistance, fh, accept, &r.meshes)) {
        auto it = r.meshes.find(fh.body);
        if (it != r.meshes.end()) {
            found = true;
            best = fh.distance;
            hit.point = fh.point;
            hit.normal = fh.normal;
            hit.distance = fh.distance;
            hit.collider = it->second;
        }
    }
    for (CharacterController* c : r.controllers) {
        if (c->IsDestroyed()) continue;
        float t;
        Vector3 n;
        // `best` doubles as the range limit, so boxes beyond the nearest hit so far drop out
        // early. On an exact tie the earlier hit stays, which favours a mesh face over a
        // controller.
        if (RayBox(o, d, c->bounds(), best, t, n) && (!found || t < best)) {
            found = true;
            best = t;
            hit.point = o + d * t;
            hit.normal = n;
            hit.distance = t;
            hit.collider = c;
        }
    }
    return found;
}

bool Physics::Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit, float maxDistance) {
    return Raycast(Ray(origin, direction), hit, maxDistance);
}

// The pair is stored by id and its order does not matter. It affects box moves, not rays.
void Physics::IgnoreCollision(Collider* a, Collider* b, bool ignore) {
    if (!a || !b || a == b) return;
    R().world.SetIgnored(a->colliderId(), b->colliderId(), ignore);
}

bool Physics::GetIgnoreCollision(Collider* a, Collider* b) {
    if (!a || !b) return false;
    return R().world.IsIgnored(a->colliderId(), b->colliderId());
}

void Physics::RegisterMesh(MeshCollider* c) {
    Registry& r = R();
    Vector3Int offset = c->cellOffset();
    std::size_t dropped = r.world.SetBodyFaces(c->colliderId(), c->packedFaces(), offset);
    if (dropped > 0) {
        // Rare (a collider near the edge of the world): place the faces one by one so the count below is
        // in the mesh's own terms, as it always was.
        r.scratch.clear();
        for (const Face& f : c->localFaces()) r.scratch.push_back({f.cell + offset, f.dir});
        // This replaces what the packed call placed. The counts can differ: a face listed twice
        // counts twice here but once as a packed key.
        dropped = r.world.SetBodyFaces(c->colliderId(), r.scratch);
    }
    if (dropped > 0)
        Log::Warning(
            "MeshCollider: " + std::to_string(dropped) + " faces lie too far from the origin to collide",
            c->sceneObject());
    // Keeps the map in step with the world: a mesh left without faces loses its entry too.
    if (r.world.HasBody(c->colliderId()))
        r.meshes[c->colliderId()] = c;
    else
        r.meshes.erase(c->colliderId());
}

void Physics::RegisterController(CharacterController* c) {
    auto& list = R().controllers;
    if (std::find(list.begin(), list.end(), c) == list.end()) list.push_back(c);
}

// Serves both kinds of collider, since each removal does nothing when there is no entry. Ignore
// pairs stay until Forget.
void Physics::Unregister(Collider* c) {
    Registry& r = R();
    r.world.RemoveBody(c->colliderId());
    r.meshes.erase(c->colliderId());
    std::erase(r.controllers, c);
}

void Physics::Forget(Collider* c) {
    R().world.ForgetBody(c->colliderId());
}

}  // namespace engine
