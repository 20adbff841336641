#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"

namespace engine {

class FirstPersonMovement;

// Mouse, look-pad or stick look for the player: the horizontal part turns the player object (its euler
// y, which is the movement's heading), the vertical part pitches the camera child. With head-bob on,
// the camera dips and rises with the stride while walking on the ground.
class CameraLook : public Behaviour {
public:
    // Largest up or down look angle, degrees.
    static constexpr float MaxVerticalAngle = 89.0f;

    // Degrees turned per unit of look delta (the "CameraSensitivity" setting).
    float sensitivity = 2.0f;
    // Whether the camera bobs while walking.
    bool headBob = true;
    // Camera height above the player's pivot.
    float cameraHeight = 0.7f;
    // Bob height, blocks, and the distance walked per full bob cycle.
    float bobAmplitude = 0.05f;
    float bobStride = 1.6f;
    // The camera object (a child of the player); found as the child "Camera" at creation when unset.
    Ref<SceneObject> camera;

    CameraLook() = default;

    // Adds a look delta (x right, y up) in look units; applied at the next Update.
    void AddLook(Vector2 delta) { mPending = mPending + delta; }
    // The current vertical look angle, degrees (positive looks up).
    float verticalAngle() const { return mPitch; }
    // Sets the vertical look angle (clamped to ±MaxVerticalAngle) and applies it now.
    void SetVerticalAngle(float degrees);
    // The heading, degrees (the player object's euler y).
    float horizontalAngle() const;
    // Forgets the look state: level view, no bob, no pending delta. The heading stays with the object.
    void Reset();
    // Applies pending look now (Update does this every frame).
    void Apply(float dt);

    void Awake() override;
    void Update() override;

private:
    void ApplyCamera();

    Ref<FirstPersonMovement> mMovement;
    Vector2 mPending;
    float mPitch = 0;
    float mBobPhase = 0;
    float mBobOffset = 0;
};

}  // namespace engine
