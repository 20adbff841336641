#pragma once

namespace Skyhop {

// Registers every scene the game has with engine::SceneManager (again is harmless). app/ calls it once at
// start-up; tests call it before loading a scene by name.
void RegisterAllScenes();

}  // namespace Skyhop
