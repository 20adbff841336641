// Keyframe curves and an animator that plays named clips, applying values and running events as time
// passes, lap by lap for loops. Easy to get wrong: events fire over (from, to], taking in time 0 only on the
// first step after Play and at each new lap, and a receiver may start another state, so each event is
// followed by a check of the play serial.
#include "engine/ui/Animator.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"

namespace engine {

// Keys may come in any order. The stable sort keeps keys of equal time as given, so two at one
// time make a jump: with (0, 0), (1, 0), (1, 5), (2, 5) the value is 0 just before time 1 and 5 at
// it.
AnimationCurve::AnimationCurve(std::vector<Key> keys) : mKeys(std::move(keys)) {
    std::stable_sort(mKeys.begin(), mKeys.end(), [](const Key& a, const Key& b) { return a.time < b.time; });
}

AnimationCurve AnimationCurve::Linear(float t0, float v0, float t1, float v1) {
    return AnimationCurve({{t0, v0}, {t1, v1}});
}

AnimationCurve AnimationCurve::EaseInOut(float t0, float v0, float t1, float v1) {
    AnimationCurve c({{t0, v0}, {t1, v1}});
    c.mSmooth = true;
    return c;
}

float AnimationCurve::Evaluate(float time) const {
    if (mKeys.empty()) return 0;
    if (time <= mKeys.front().time) return mKeys.front().value;
    if (time >= mKeys.back().time) return mKeys.back().value;
    // The early returns leave a time strictly between the first and last key, so the search finds
    // a key after the first and `hi - 1` is valid.
    auto hi =
        std::upper_bound(mKeys.begin(), mKeys.end(), time, [](float t, const Key& k) { return t < k.time; });
    auto lo = hi - 1;
    const float span = hi->time - lo->time;
    float u = span > 0 ? (time - lo->time) / span : 1;
    // Easing works on the fraction within one pair of keys: u = 0.25 becomes 0.0625 * 2.5 =
    // 0.15625.
    if (mSmooth) u = u * u * (3 - 2 * u);
    return lo->value + (hi->value - lo->value) * u;
}

AnimationBinding AnimationBinding::CanvasGroupAlpha(AnimationCurve curve, std::string path) {
    return {std::move(path), std::move(curve), [](SceneObject& o, float v) {
                CanvasGroup* g = o.GetComponent<CanvasGroup>();
                if (!g) g = o.AddComponent<CanvasGroup>();
                g->alpha = v;
            }};
}

AnimationBinding AnimationBinding::UniformScale(AnimationCurve curve, std::string path) {
    return {std::move(path), std::move(curve), [](SceneObject& o, float v) {
                o.transform().SetLocalScale({v, v, v});
            }};
}

void Animator::AddState(std::string name, std::shared_ptr<const AnimationClip> clip) {
    mStates[std::move(name)] = std::move(clip);
}

void Animator::Play(std::string_view name) {
    auto it = mStates.find(name);
    if (it == mStates.end() || !it->second) {
        Log::Error("Animator: no state '" + std::string(name) + "'", sceneObject());
        return;
    }
    // Shares ownership, so replacing this state through AddState leaves the running clip intact
    // until the next Play.
    mClip = it->second;
    mCurrent = it->first;
    mTime = 0;
    mPlaying = true;
    mFreshStart = true;
    // Changes even when the same state is replayed, so an Advance or FireEvents still on the call
    // stack notices and stops.
    ++mPlaySerial;
    ApplyAt(0);
}

SceneObject* Animator::Target(const std::string& path) {
    if (path.empty()) return sceneObject();
    auto it = mTargets.find(path);
    // A destroyed target or an earlier failed lookup is searched for again; a live one stays
    // cached even if its path no longer matches.
    if (it != mTargets.end() && it->second) return it->second.get();
    SceneObject* o = sceneObject()->Find(path);
    mTargets[path] = o;
    return o;
}

void Animator::ApplyAt(float t) {
    if (!mClip) return;
    for (const AnimationBinding& b : mClip->bindings) {
        if (!b.apply) continue;
        if (SceneObject* o = Target(b.path)) b.apply(*o, b.curve.Evaluate(t));
    }
}

void Animator::FireEvents(float from, float to, bool includeFrom) {
    if (!mClip || mClip->events.empty()) return;
    // Copies, because a receiver may call Play and release the clip that holds the originals.
    std::vector<AnimationEvent> due;
    for (const AnimationEvent& e : mClip->events)
        if ((e.time > from || (includeFrom && e.time >= from)) && e.time <= to) due.push_back(e);
    std::stable_sort(due.begin(), due.end(),
                     [](const AnimationEvent& a, const AnimationEvent& b) { return a.time < b.time; });
    const std::uint64_t serial = mPlaySerial;
    const Ref<Animator> self(this);
    for (const AnimationEvent& e : due) {
        bool handled = false;
        SceneObject* o = sceneObject();
        for (int i = 0; self && i < o->componentCount(); ++i) {
            Component* c = o->GetComponentAt(i);
            if (c->IsDestroyed()) continue;
            // The call stands left of `||`, so every receiver gets the event even after another
            // has handled it.
            if (auto* r = dynamic_cast<IAnimationEventReceiver*>(c))
                handled = r->OnAnimationEvent(e.functionName) || handled;
        }
        if (!self) return;
        if (!handled)
            Log::Error("Animator: no receiver for event '" + e.functionName + "' of state '" + mCurrent + "'",
                       o);
        if (mPlaySerial != serial) return;  // a receiver started another state
    }
}

void Animator::Advance(float seconds) {
    if (!mPlaying || !mClip) return;
    const std::uint64_t serial = mPlaySerial;
    const Ref<Animator> self(this);
    // Read and cleared before any event runs; clearing it later would wipe the flag set by a
    // receiver's Play and lose the new state's events at time 0.
    const bool fresh = mFreshStart;
    mFreshStart = false;
    const float duration = std::max(0.0f, mClip->duration);
    float from = mTime, to = mTime + std::max(0.0f, seconds);

    // A looping clip of zero duration would never leave the lap loop, so it takes the path below
    // and ends on its first step.
    if (mClip->loop && duration > 0) {
        // Events of every lap passed this frame, then the time wraps.
        bool include = fresh;
        // With duration 1, from 0.8 and to 2.3, this fires (0.8, 1], then [0, 1], and leaves [0,
        // 0.3] for the code after the loop. Landing exactly on the duration wraps to 0 and fires
        // the events at 0 then, not again next step.
        while (to >= duration) {
            FireEvents(from, duration, include);
            if (!self || mPlaySerial != serial) return;
            to -= duration;
            from = 0;
            include = true;
        }
        mTime = to;
        // Values go on before the events, so receivers see the object as it is at the new time.
        ApplyAt(to);
        FireEvents(from, to, include);
        return;
    }

    const bool ended = to >= duration;
    if (ended) to = duration;
    mTime = to;
    ApplyAt(to);
    FireEvents(from, to, fresh);
    // Going on after a receiver's Play would stop the state it just started.
    if (!self || mPlaySerial != serial) return;
    if (ended) {
        // Cleared before the listeners run, so a Play from one of them stays in force. The name is
        // copied because that Play overwrites mCurrent.
        mPlaying = false;
        const std::string state = mCurrent;
        onStateEnd.Invoke(state);
    }
}

void Animator::Update() {
    Advance(unscaledTime ? Time::unscaledDeltaTime() : Time::deltaTime());
}

}  // namespace engine
