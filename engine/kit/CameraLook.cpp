// Turns look input into the player's heading and the camera's pitch, with a head bob tied to the stride.
// Easy to get wrong: the yaw goes on the player object, since the movement reads its heading there, and
// only the pitch goes on the camera child, clamped short of straight up and down.
#include "engine/kit/CameraLook.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Time.h"
#include "engine/kit/FirstPersonMovement.h"

namespace engine {

void CameraLook::Awake() {
    if (!camera) camera = sceneObject()->Find("Camera");
    mMovement = GetComponent<FirstPersonMovement>();
    ApplyCamera();
}

void CameraLook::SetVerticalAngle(float degrees) {
    mPitch = std::clamp(degrees, -MaxVerticalAngle, MaxVerticalAngle);
    ApplyCamera();
}

float CameraLook::horizontalAngle() const {
    return transform().eulerAngles().y;
}

void CameraLook::Reset() {
    mPending = {};
    mPitch = 0;
    mBobPhase = 0;
    mBobOffset = 0;
    ApplyCamera();
}

void CameraLook::Apply(float dt) {
    if (mPending.x != 0) {
        Vector3 e = transform().eulerAngles();
        // fmod keeps the sign of its dividend, hence the correction below: a heading of 10 turned
        // by -30 gives -20, then 340.
        e.y = std::fmod(e.y + mPending.x * sensitivity, 360.0f);
        if (e.y < 0) e.y += 360.0f;
        transform().SetEulerAngles(e);
    }
    mPitch = std::clamp(mPitch + mPending.y * sensitivity, -MaxVerticalAngle, MaxVerticalAngle);
    mPending = {};

    float target = 0;
    FirstPersonMovement* m = mMovement.get();
    if (headBob && m && m->isActiveAndEnabled() && m->isGrounded()) {
        Vector3 v = m->velocity();
        float speed = std::sqrt(v.x * v.x + v.z * v.z);
        if (speed > 0.1f && bobStride > 0) {
            // The phase follows distance walked, not time: 0.8 blocks at the default stride of 1.6
            // is half a cycle at any frame rate.
            mBobPhase = std::fmod(mBobPhase + speed * dt / bobStride * 6.2831853f, 6.2831853f);
            target = bobAmplitude * std::sin(mBobPhase);
            mBobOffset = target;
        }
    }
    if (target == 0) {
        // Settle back to eye level instead of snapping there.
        mBobOffset += (0 - mBobOffset) * std::min(1.0f, dt * 10.0f);
        // The easing only approaches zero, so a tiny offset is snapped there, and the phase
        // restarts so the next walk begins at eye level.
        if (std::fabs(mBobOffset) < 1e-4f) mBobOffset = 0, mBobPhase = 0;
    }
    ApplyCamera();
}

void CameraLook::Update() {
    Apply(Time::deltaTime());
}

void CameraLook::ApplyCamera() {
    SceneObject* cam = camera.get();
    if (!cam) return;
    cam->transform().SetLocalEulerAngles({-mPitch, 0, 0});
    cam->transform().SetLocalPosition({0, cameraHeight + mBobOffset, 0});
}

}  // namespace engine
