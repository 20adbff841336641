#pragma once

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/kit/MovementModel.h"
#include "engine/physics/CharacterController.h"

namespace engine {

// Walking, running, jumping and falling of the player object on the fixed 120 Hz step, through the
// CharacterController on the same object (added when missing). Between steps the drawn position is
// interpolated between the last two simulated ones, so motion looks smooth at any frame rate while the
// simulation itself stays exactly repeatable. Heading comes from the object's euler y.
// Disabled, it leaves the object alone; enabling clears the velocity. Writing the object's position
// (teleporting) is picked up at the next step.
class FirstPersonMovement : public Behaviour {
public:
    // What to do at the next steps; the input component (or a test, or the solver) writes it.
    MovementInput input;
    // Raised after each step that moved the body: the input and heading (degrees) it used, and where the
    // body ended. A recorder of the run listens here.
    Event<const MovementInput&, float, Vector3> Stepped;
    // Raised when enabling cleared the motion (a run goes on from rest from there).
    Event<> Reset;
    // Raised at the start of every step that moves the body, before `input` and the heading are read: a
    // route player sets the step's input here, so its time 0 is the first step the body really makes.
    Event<> BeforeStep;

    FirstPersonMovement() = default;

    // Runs one simulation step of `dt` seconds now (FixedUpdate calls this with the fixed step). With its
    // controller disabled the body stays where it is.
    void Simulate(float dt);
    // Current velocity, blocks per second.
    Vector3 velocity() const { return mState.velocity; }
    // True when the last step ended standing on something.
    bool isGrounded() const { return mState.grounded; }
    // The simulated position (the drawn one trails it by less than a step).
    Vector3 simulatedPosition() const { return mCurrent; }
    // Where the body is: the simulated position, or the object's own once something else moved it there
    // (a teleport, picked up at the next step). What judges the body's place reads this, not the drawn
    // position, which between two steps lies where the body never was.
    Vector3 bodyPosition() const;
    // Stops all motion (the next step starts from rest).
    void ClearVelocity() { mState.velocity = {}; }
    // The controller it moves.
    CharacterController* controller() const { return mController.get(); }

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void FixedUpdate() override;
    void Update() override;

private:
    // Re-reads the object's position when something else moved it since we last wrote it.
    void AdoptExternalMove();
    void WritePosition(Vector3 p);

    Ref<CharacterController> mController;
    MovementState mState;
    Vector3 mPrevious, mCurrent, mWritten;
    bool mHasWritten = false;
    // Our copy of the frame loop's fixed-step remainder, for the interpolation factor.
    float mRemainder = 0;
    int mStepsThisFrame = 0;
};

}  // namespace engine
