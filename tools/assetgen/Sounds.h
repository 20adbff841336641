#pragma once

#include <filesystem>
#include <string>

namespace assetgen {

// Writes Sounds/FizzSound.wav (a hurt block's hiss), Sounds/FallsSound.wav (falling out of the world) and
// the play sounds JumpSound, LandSound, FinishSound, ClickSound and LevelStartSound (.wav) beside them.
bool WriteSounds(const std::filesystem::path& root, std::string& error);

}  // namespace assetgen
