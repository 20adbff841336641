#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"

namespace engine {

// A value over time through keyframes, linear between them and held before the first and after the last.
class AnimationCurve {
public:
    struct Key {
        float time = 0;
        float value = 0;
    };

    AnimationCurve() = default;
    explicit AnimationCurve(std::vector<Key> keys);
    // From (t0, v0) to (t1, v1) in a straight line.
    static AnimationCurve Linear(float t0, float v0, float t1, float v1);
    // From (t0, v0) to (t1, v1), slow at both ends (smoothstep).
    static AnimationCurve EaseInOut(float t0, float v0, float t1, float v1);

    // The value at `time`.
    float Evaluate(float time) const;
    const std::vector<Key>& keys() const { return mKeys; }

private:
    std::vector<Key> mKeys;
    bool mSmooth = false;
};

// One animated property: a curve, the object it drives (a path of names below the animator's object,
// "" for that object itself) and how a value is put onto that object.
struct AnimationBinding {
    std::string path;
    AnimationCurve curve;
    std::function<void(SceneObject& target, float value)> apply;

    // CanvasGroup alpha of the target (the group is added when missing).
    static AnimationBinding CanvasGroupAlpha(AnimationCurve curve, std::string path = "");
    // Uniform local scale of the target.
    static AnimationBinding UniformScale(AnimationCurve curve, std::string path = "");
};

// A named call at a time of a clip; it reaches the IAnimationEventReceiver components on the animator's
// object.
struct AnimationEvent {
    float time = 0;
    std::string functionName;
};

// Property curves and events over a duration. A clip that does not loop stops at its end holding its last
// values; its events at the end time run when the end is reached.
struct AnimationClip {
    float duration = 1;
    bool loop = false;
    std::vector<AnimationBinding> bindings;
    std::vector<AnimationEvent> events;
};

// Receives animation events by function name (the animator's object's components). Returns true when it
// knew the name.
class IAnimationEventReceiver {
public:
    virtual ~IAnimationEventReceiver() = default;
    virtual bool OnAnimationEvent(std::string_view functionName) = 0;
};

// Plays named states, each a clip. Play starts a state from its beginning (replacing whatever played) and
// applies its values at time 0 at once; each frame the time moves on by the frame time (game time, or
// real time with unscaledTime) and events whose time is passed run, in time order. An event no receiver
// knows is logged as an error.
class Animator : public Behaviour {
public:
    Animator() = default;

    // Real time instead of game time (keeps running while the game is paused by time scale).
    bool unscaledTime = false;
    // Raised with the state's name when a state that does not loop reaches its end.
    Event<const std::string&> onStateEnd;

    // Adds (or replaces) a state.
    void AddState(std::string name, std::shared_ptr<const AnimationClip> clip);
    // Plays a state from its start; an unknown name logs an error and changes nothing.
    void Play(std::string_view name);
    // The state playing (or the last one played), "" when none.
    const std::string& currentState() const { return mCurrent; }
    // True while a state runs (not yet at its end).
    bool isPlaying() const { return mPlaying; }
    // Seconds into the current state.
    float time() const { return mTime; }
    // Moves the current state on by `seconds` (Update does this with the frame time).
    void Advance(float seconds);

    void Update() override;

private:
    void ApplyAt(float t);
    void FireEvents(float from, float to, bool includeFrom);
    SceneObject* Target(const std::string& path);

    std::map<std::string, std::shared_ptr<const AnimationClip>, std::less<>> mStates;
    std::shared_ptr<const AnimationClip> mClip;
    std::string mCurrent;
    float mTime = 0;
    bool mPlaying = false;
    bool mFreshStart = false;
    std::uint64_t mPlaySerial = 0;
    std::map<std::string, Ref<SceneObject>> mTargets;
};

}  // namespace engine
