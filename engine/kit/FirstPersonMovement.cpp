// Moves the player body on the fixed step and draws it between its last two simulated places. Easy to
// get wrong: a position unlike the one last written means a teleport, taken as the new start with nothing
// to blend across, and what judges the body reads bodyPosition(), never the drawn in-between one.
#include "engine/kit/FirstPersonMovement.h"

#include <algorithm>
#include <cmath>

#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"

namespace engine {

void FirstPersonMovement::Awake() {
    CharacterController* c = GetComponent<CharacterController>();
    if (!c) c = sceneObject()->AddComponent<CharacterController>();
    mController = c;
}

void FirstPersonMovement::OnEnable() {
    mState = {};
    mCurrent = mPrevious = transform().position();
    WritePosition(mCurrent);
    mRemainder = 0;
    mStepsThisFrame = 0;
    Reset.Invoke();
}

void FirstPersonMovement::OnDisable() {
    // Stopped between two steps: draw the body where it is, not a step short of it.
    if (!IsDestroyed()) WritePosition(bodyPosition());
}

void FirstPersonMovement::AdoptExternalMove() {
    Vector3 p = transform().position();
    if (!mHasWritten || (p - mWritten).sqrMagnitude() > 1e-8f) {
        // Teleported: start from there, with nothing to interpolate across.
        mCurrent = mPrevious = p;
    }
}

Vector3 FirstPersonMovement::bodyPosition() const {
    const Vector3 p = transform().position();
    return !mHasWritten || (p - mWritten).sqrMagnitude() > 1e-8f ? p : mCurrent;
}

void FirstPersonMovement::WritePosition(Vector3 p) {
    transform().SetPosition(p);
    mWritten = transform().position();
    mHasWritten = true;
}

void FirstPersonMovement::Simulate(float dt) {
    AdoptExternalMove();
    mPrevious = mCurrent;
    CharacterController* c = mController.get();
    // A switched-off body stands still (it would fall through everything otherwise).
    if (!c || !c->isLive()) return;
    BeforeStep.Invoke();
    float yaw = transform().eulerAngles().y;
    Vector3 wanted = MovementModel::BeginStep(mState, input, yaw, dt);
    transform().SetPosition(mCurrent);
    CollisionFlags flags = c->Move(wanted);
    Vector3 p = transform().position();
    MovementModel::EndStep(mState, wanted, p - mCurrent, flags);
    mCurrent = p;
    WritePosition(mCurrent);
    Stepped.Invoke(input, yaw, mCurrent);
}

void FirstPersonMovement::FixedUpdate() {
    Simulate(Time::fixedDeltaTime());
    ++mStepsThisFrame;
}

void FirstPersonMovement::Update() {
    // The frame loop ran its fixed steps for this frame's time already; what is left over tells how far
    // the drawn position is between the last two steps.
    float step = Time::fixedDeltaTime();
    mRemainder += Time::deltaTime() - float(mStepsThisFrame) * step;
    mStepsThisFrame = 0;
    // More than a step left means the loop ran steps we did not get (before Start): it keeps only the
    // remainder, so do we.
    if (step > 0 && mRemainder >= step) mRemainder = std::fmod(mRemainder, step);
    mRemainder = std::max(mRemainder, 0.0f);
    float alpha = step > 0 ? mRemainder / step : 1.0f;
    AdoptExternalMove();
    WritePosition(Vector3::Lerp(mPrevious, mCurrent, alpha));
}

}  // namespace engine
