#pragma once

namespace engine::MovementConstants {

// Every number that decides how far the player can get. Level design rests on these rules, on flat
// ground: a 1-block step needs a jump, a 2-block wall cannot be climbed, a running jump clears a
// 3-block gap but never a 4-block one, a walking jump clears a 2-block gap. The physics tests hold
// the controller to each rule; the level generator and solver use the same values.

// Ground speed walking, blocks per second.
inline constexpr float WalkSpeed = 3.0f;
// Ground speed with run held, blocks per second.
inline constexpr float RunSpeed = 4.4f;
// Upward speed a jump starts with, blocks per second (apex about 1.41 blocks above the takeoff).
inline constexpr float JumpSpeed = 8.5f;
// Downward acceleration, blocks per second squared.
inline constexpr float Gravity = 25.0f;
// Fastest fall, blocks per second (under half a block per step, though moves never skip a face anyway).
inline constexpr float TerminalSpeed = 50.0f;
// How fast the horizontal velocity can turn towards the input while airborne, blocks per second squared.
// It only steers: the airborne speed never goes above the run speed.
inline constexpr float AirControl = 10.0f;
// The fixed simulation step, seconds.
inline constexpr float FixedStep = 1.0f / 120.0f;
// The player's box and where the eyes sit above its centre (the pivot).
inline constexpr float BodyWidth = 0.6f;
inline constexpr float BodyHeight = 1.8f;
inline constexpr float EyeHeight = 0.7f;

}  // namespace engine::MovementConstants
