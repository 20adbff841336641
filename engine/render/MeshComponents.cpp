// The main camera lookup and the static-batching book, records kept by object address. Easy to get
// wrong: an address may belong to a freed object's successor, so a record counts only when its Ref still
// holds that very object's control block; stale ones are dropped on sight and pruned now and then.
#include "engine/render/MeshComponents.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/core/StaticReset.h"

namespace engine {

namespace {

struct BatchRecord {
    Ref<SceneObject> object;
    Ref<SceneObject> root;
    bool isStatic = false;
    bool batched = false;
};

struct BatchBook {
    std::unordered_map<const SceneObject*, BatchRecord> records;
    std::size_t combines = 0;
    std::size_t writesSincePrune = 0;
};

BatchBook& Book() {
    static BatchBook book;
    static const engine::ResetHook resetHook("StaticBatching", [] { StaticBatching::Reset(); });
    return book;
}

// The record of a live object; a record left by a freed object at the same address does not count.
BatchRecord* Find(const SceneObject* obj) {
    if (!obj) return nullptr;
    auto& records = Book().records;
    auto it = records.find(obj);
    if (it == records.end()) return nullptr;
    if (it->second.object.control() != obj->controlBlock() || !it->second.object) {
        records.erase(it);
        return nullptr;
    }
    return &it->second;
}

BatchRecord& Touch(SceneObject* obj) {
    BatchBook& book = Book();
    // Dead records are swept only after more than 1024 writes and more than twice the record
    // count, which keeps the full scan cheap per write: with 3000 records it waits for write 6001.
    // Sweeping before the lookup means it cannot invalidate the returned reference.
    if (++book.writesSincePrune > 1024 && book.writesSincePrune > 2 * book.records.size()) {
        std::erase_if(book.records, [](const auto& kv) { return !kv.second.object; });
        book.writesSincePrune = 0;
    }
    if (BatchRecord* r = Find(obj)) return *r;
    BatchRecord& r = book.records[obj];
    r = BatchRecord{};
    r.object = Ref<SceneObject>(obj);
    return r;
}

// Walks depth first, parents before children. An object that is not static is still descended
// into, but a destroyed one ends its branch.
void CollectStatic(SceneObject* obj, std::vector<SceneObject*>& out) {
    if (!obj || obj->IsDestroyed()) return;
    if (StaticBatching::IsStatic(obj) && obj->GetComponent<MeshRenderer>()) out.push_back(obj);
    for (int i = 0; i < obj->childCount(); ++i) CollectStatic(obj->GetChild(i), out);
}

}  // namespace

bool MeshRenderer::isPartOfStaticBatch() const {
    return StaticBatching::IsBatched(sceneObject());
}

Camera* Camera::main() {
    Scene* scene = SceneManager::activeScene();
    if (!scene) return nullptr;
    // From the registry of cameras: asked by every chunk, it must not search the scene.
    Camera* best = nullptr;
    std::vector<int> bestKey;
    for (Camera* cam : InstanceRegistry<Camera>::All()) {
        // Cameras are listed from construction to destruction, so disabled ones have to be
        // filtered out here.
        if (cam->IsDestroyed() || !cam->isActiveAndEnabled()) continue;
        const SceneObject* obj = cam->sceneObject();
        if (!obj || obj->IsDestroyed() || obj->scene() != scene || !obj->activeInHierarchy() ||
            !obj->CompareTag("MainCamera"))
            continue;
        std::vector<int> key = obj->HierarchyOrderKey();
        // Keys compare element by element: {0, 2} comes before {1}, and {0} before {0, 5}.
        if (!best || key < bestKey) best = cam, bestKey = std::move(key);
    }
    return best;
}

void StaticBatching::Combine(SceneObject* root) {
    std::vector<SceneObject*> objects;
    CollectStatic(root, objects);
    Combine(objects, root);
}

// Objects passed here need no static mark. Batching an object again replaces its root, and a call
// counts once however many objects it took.
void StaticBatching::Combine(const std::vector<SceneObject*>& objects, SceneObject* root) {
    bool any = false;
    for (SceneObject* obj : objects) {
        if (!obj || obj->IsDestroyed()) continue;
        BatchRecord& r = Touch(obj);
        r.batched = true;
        r.root = Ref<SceneObject>(root);
        any = true;
    }
    if (any) ++Book().combines;
}

void StaticBatching::SetStatic(SceneObject* obj, bool isStatic) {
    if (!obj || obj->IsDestroyed()) return;
    Touch(obj).isStatic = isStatic;
}

bool StaticBatching::IsStatic(const SceneObject* obj) {
    const BatchRecord* r = Find(obj);
    return r && r->isStatic;
}

bool StaticBatching::IsBatched(const SceneObject* obj) {
    const BatchRecord* r = Find(obj);
    return r && r->batched;
}

SceneObject* StaticBatching::BatchRoot(const SceneObject* obj) {
    const BatchRecord* r = Find(obj);
    return r && r->batched ? r->root.get() : nullptr;
}

std::size_t StaticBatching::combineCount() {
    return Book().combines;
}

// Static marks go too, so objects must be marked again before Combine on a root can find them.
void StaticBatching::Reset() {
    BatchBook& book = Book();
    book.records.clear();
    book.combines = 0;
    book.writesSincePrune = 0;
}

}  // namespace engine
