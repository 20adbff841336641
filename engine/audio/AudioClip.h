#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

struct Mix_Chunk;

namespace engine {

class AudioClip;
using AudioClipPtr = std::shared_ptr<AudioClip>;

// A decoded sound, ready to mix. Loading opens the audio device if it is not open yet, since SDL_mixer
// converts a clip to the device's format once, at load. With no device at all the clip still knows its
// name and length and plays silently.
class AudioClip {
public:
    // Decodes WAV bytes (the bytes may be freed afterwards); broken data logs an error and gives null.
    static AudioClipPtr LoadFromMemory(std::span<const std::uint8_t> bytes, std::string name);
    // Reads and decodes a WAV file, named after the file without folder and extension; errors as above.
    static AudioClipPtr LoadFromFile(const std::string& path);
    // Decodes the shipped resource `path` + ".wav" ("Sounds/JumpSound"), named after its last part;
    // a missing resource logs a warning and gives null (the game stays silent there).
    static AudioClipPtr LoadResource(const std::string& path);

    ~AudioClip();
    AudioClip(const AudioClip&) = delete;
    AudioClip& operator=(const AudioClip&) = delete;

    // The clip's name ("fizz").
    const std::string& name() const { return mName; }
    // Length in seconds.
    float length() const { return mLength; }
    // True when the clip holds mixable samples (false when it was loaded with no audio device).
    bool audible() const { return mChunk != nullptr; }
    // The SDL_mixer chunk, or null (audio system use).
    Mix_Chunk* chunk() const { return mChunk; }

private:
    AudioClip(std::string name, float length, Mix_Chunk* chunk);

    std::string mName;
    float mLength = 0;
    Mix_Chunk* mChunk = nullptr;
};

}  // namespace engine
