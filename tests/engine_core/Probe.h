/*
 * Gives tests a component that records its lifecycle calls, together with helpers that query the
 * record. The hooks append to one list shared by the whole program, and the helpers search it by
 * whole entry or by prefix. Nothing here empties the list, so a test clears it before the stretch
 * it wants to compare.
 */
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/Scene.h"

// A component that writes each lifecycle call into a shared journal as "Hook:ObjectName".
namespace probe {

inline std::vector<std::string>& Journal() {
    static std::vector<std::string> journal;
    return journal;
}

inline void Note(const std::string& what) { Journal().push_back(what); }

// Position of the first entry equal to `entry`, or -1.
inline int IndexOf(const std::string& entry) {
    auto& j = Journal();
    auto it = std::find(j.begin(), j.end(), entry);
    return it == j.end() ? -1 : int(it - j.begin());
}

// Compares whole entries, so counting "Start:A" does not count "Start:AChild".
inline int CountOf(const std::string& entry) {
    auto& j = Journal();
    return int(std::count(j.begin(), j.end(), entry));
}

// Entries starting with `prefix`, in order.
inline std::vector<std::string> With(const std::string& prefix) {
    std::vector<std::string> out;
    for (auto& e : Journal())
        if (e.rfind(prefix, 0) == 0) out.push_back(e);
    return out;
}

class Probe : public engine::Behaviour {
public:
    int updates = 0;
    int lateUpdates = 0;
    int fixedUpdates = 0;

    void Awake() override { Note("Awake:" + sceneObject()->name); }
    void OnEnable() override { Note("OnEnable:" + sceneObject()->name); }
    void Start() override { Note("Start:" + sceneObject()->name); }
    void Update() override {
        ++updates;
        Note("Update:" + sceneObject()->name);
    }
    void LateUpdate() override {
        ++lateUpdates;
        Note("LateUpdate:" + sceneObject()->name);
    }
    // Counted but not noted, so exact journal comparisons do not depend on how many fixed steps a
    // frame runs.
    void FixedUpdate() override { ++fixedUpdates; }
    void OnDisable() override { Note("OnDisable:" + sceneObject()->name); }
    void OnDestroy() override { Note("OnDestroy:" + sceneObject()->name); }
};

}  // namespace probe
