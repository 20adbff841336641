// Decodes WAV clips for the mixer, or only for their length when there is no device. Easy to get wrong:
// the mixer converts a clip to the device's format at load, so its length is counted in the device's rate
// and sample size, not the file's, and the stream is closed here, since the mixer does not always close it.
#include "engine/audio/AudioClip.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

#include "engine/audio/AudioSystem.h"
#include "engine/core/Log.h"
#include "engine/data/Resources.h"

namespace engine {

namespace {

float Seconds(std::uint64_t bytes, int frequency, int channels, SDL_AudioFormat format) {
    // Bytes per second: 44100 Hz, 2 channels and 16 bits give 44100 * 2 * 2 = 176400, so 88200
    // bytes last 0.5 s. A zero rate gives length 0 instead of a division by zero.
    std::uint64_t perSecond =
        std::uint64_t(frequency) * std::uint64_t(channels) * (SDL_AUDIO_BITSIZE(format) / 8);
    return perSecond ? float(double(bytes) / double(perSecond)) : 0.0f;
}

AudioClipPtr Fail(const std::string& name, const std::string& why) {
    Log::Error("AudioClip '" + name + "' could not be loaded: " + why);
    return nullptr;
}

}  // namespace

AudioClip::AudioClip(std::string name, float length, Mix_Chunk* chunk)
    : mName(std::move(name)), mLength(length), mChunk(chunk) {}

AudioClip::~AudioClip() {
    if (mChunk) Mix_FreeChunk(mChunk);
}

AudioClipPtr AudioClip::LoadFromMemory(std::span<const std::uint8_t> bytes, std::string name) {
    if (bytes.empty()) return Fail(name, "no data");
    // SDL takes the size as an int, so a larger one would not survive the cast below.
    if (bytes.size() > std::size_t(INT_MAX)) return Fail(name, "too large");

    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), int(bytes.size()));
    if (!rw) return Fail(name, SDL_GetError());

    if (AudioSystem::EnsureOpen()) {
        // We close the stream ourselves: SDL_mixer 2.6 forgets to when the data is under 12 bytes.
        Mix_Chunk* chunk = Mix_LoadWAV_RW(rw, 0);
        SDL_RWclose(rw);
        if (!chunk) return Fail(name, Mix_GetError());
        int frequency = 0, channels = 0;
        Uint16 format = 0;
        // The chunk's samples are already converted, so alen must be divided by the device's byte
        // rate, not the file's.
        Mix_QuerySpec(&frequency, &format, &channels);
        float length = Seconds(chunk->alen, frequency, channels, format);
        return AudioClipPtr(new AudioClip(std::move(name), length, chunk));
    }

    // No device: parse it all the same, so a broken file is reported and the length is known.
    SDL_AudioSpec wavFormat{};
    Uint8* buffer = nullptr;
    Uint32 length = 0;
    bool decoded = SDL_LoadWAV_RW(rw, 0, &wavFormat, &buffer, &length) != nullptr;
    SDL_RWclose(rw);
    if (!decoded) return Fail(name, SDL_GetError());
    // Only the byte count and format are needed here; the samples are dropped and the clip gets a
    // null chunk.
    SDL_FreeWAV(buffer);
    return AudioClipPtr(
        new AudioClip(std::move(name), Seconds(length, wavFormat.freq, wavFormat.channels, wavFormat.format), nullptr));
}

AudioClipPtr AudioClip::LoadFromFile(const std::string& path) {
    std::string name = std::filesystem::path(path).stem().string();
    std::ifstream file(path, std::ios::binary);
    if (!file) return Fail(name, "cannot open '" + path + "'");
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (file.bad()) return Fail(name, "cannot read '" + path + "'");
    return LoadFromMemory(bytes, std::move(name));
}

AudioClipPtr AudioClip::LoadResource(const std::string& path) {
    std::optional<std::vector<std::uint8_t>> bytes = Resources::LoadBytes(path, "wav");
    if (!bytes) {
        Log::Warning("Audio: no sound at " + path + ".wav; it stays silent");
        return nullptr;
    }
    // The path has no extension, so filename() is used: "Sounds/JumpSound" becomes "JumpSound",
    // and a dot inside a name is kept.
    return LoadFromMemory(*bytes, std::filesystem::path(path).filename().string());
}

}  // namespace engine
