#pragma once

#include <filesystem>
#include <string>

namespace assetgen {

// Writes Sounds/FizzSound.wav (a hurt block's hiss) and Sounds/FallsSound.wav (falling out of the world).
bool WriteSounds(const std::filesystem::path& root, std::string& error);

}  // namespace assetgen
