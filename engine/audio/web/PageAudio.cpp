// The browser build's audio: no mixer yet, so every voice is a silent one timed by the clock, as on a
// desktop with no audio device. Plays are recorded and raise OnPlay the same way, so the game and its
// scripted runs behave alike; only nothing is heard.
#include <algorithm>
#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Log.h"
#include "engine/core/Services.h"
#include "engine/core/Time.h"
#include "engine/data/Resources.h"

namespace engine {

namespace {

struct Voice {
    AudioSystem::VoiceId id = 0;
    AudioClipPtr clip;
    double start = 0;
    bool loop = false;
};

struct AudioData {
    bool told = false;
    bool paused = false;
    float masterVolume = 1;
    std::vector<Voice> voices;
    AudioSystem::VoiceId nextId = 1;
    std::vector<AudioPlayRecord> log;
    Event<const AudioPlayRecord&> onPlay;
};

AudioData& Data() {
    static AudioData data;
    static const engine::ResetHook resetHook("AudioSystem", [] { AudioSystem::Reset(); });
    return data;
}

double Now() {
    return Time::realtimeSinceStartupAsDouble();
}

bool Alive(const Voice& v) {
    return v.loop || Now() - v.start < double(v.clip->length());
}

void Prune() {
    std::erase_if(Data().voices, [](const Voice& v) { return !Alive(v); });
}

Voice* Find(AudioSystem::VoiceId id) {
    for (auto& v : Data().voices)
        if (v.id == id) return &v;
    return nullptr;
}

AudioClipPtr Fail(const std::string& name, const std::string& why) {
    Log::Error("AudioClip '" + name + "' could not be loaded: " + why);
    return nullptr;
}

std::uint32_t Le32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}
std::uint16_t Le16(const std::uint8_t* p) {
    return std::uint16_t(p[0] | p[1] << 8);
}

// The length of a RIFF WAVE file in seconds, or an error: the header is read as strictly as a decoder
// would, so a broken file is reported here too.
std::optional<float> WavSeconds(std::span<const std::uint8_t> b, std::string& why) {
    if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(b.data() + 8, "WAVE", 4) != 0) {
        why = "not a RIFF WAVE file";
        return std::nullopt;
    }
    std::uint32_t rate = 0, bytesPerSecond = 0;
    std::size_t at = 12;
    while (at + 8 <= b.size()) {
        const std::uint32_t size = Le32(b.data() + at + 4);
        const std::uint8_t* body = b.data() + at + 8;
        const std::size_t left = b.size() - at - 8;
        if (std::memcmp(b.data() + at, "fmt ", 4) == 0) {
            if (size < 16 || left < 16) break;
            const std::uint16_t channels = Le16(body + 2);
            rate = Le32(body + 4);
            const std::uint16_t bits = Le16(body + 14);
            bytesPerSecond = rate * channels * (bits / 8u);
        } else if (std::memcmp(b.data() + at, "data", 4) == 0) {
            if (!bytesPerSecond) break;
            const std::uint64_t bytes = std::min<std::uint64_t>(size, left);
            return float(double(bytes) / double(bytesPerSecond));
        }
        if (size > left) break;
        at += 8 + size + (size & 1u);
    }
    why = rate ? "no sample data" : "no usable format chunk";
    return std::nullopt;
}

}  // namespace

AudioClip::AudioClip(std::string name, float length, Mix_Chunk* chunk)
    : mName(std::move(name)), mLength(length), mChunk(chunk) {}

AudioClip::~AudioClip() = default;

AudioClipPtr AudioClip::LoadFromMemory(std::span<const std::uint8_t> bytes, std::string name) {
    if (bytes.empty()) return Fail(name, "no data");
    if (bytes.size() > std::size_t(INT_MAX)) return Fail(name, "too large");
    std::string why;
    std::optional<float> seconds = WavSeconds(bytes, why);
    if (!seconds) return Fail(name, why);
    return AudioClipPtr(new AudioClip(std::move(name), *seconds, nullptr));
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
    return LoadFromMemory(*bytes, std::filesystem::path(path).filename().string());
}

bool AudioSystem::EnsureOpen() {
    auto& d = Data();
    if (!d.told) Log::Info("Audio: the browser build has no mixer yet; sounds are silent");
    d.told = true;
    return false;
}

bool AudioSystem::isOpen() {
    return false;
}
std::string AudioSystem::driverName() {
    return {};
}
void AudioSystem::SetDeviceDisabled(bool) {}
void AudioSystem::SetPaused(bool paused) {
    Data().paused = paused;
}
void AudioSystem::SetMasterVolume(float volume) {
    Data().masterVolume = std::clamp(volume, 0.0f, 1.0f);
}
float AudioSystem::masterVolume() {
    return Data().masterVolume;
}
void AudioSystem::Shutdown() {
    Data().voices.clear();
}

void AudioSystem::Reset() {
    Shutdown();
    auto& d = Data();
    d.paused = false;
    d.masterVolume = 1;
    d.log.clear();
    d.onPlay.Clear();
}

AudioSystem::VoiceId AudioSystem::Play(const AudioClipPtr& clip, float volume, bool loop, bool oneShot,
                                       const std::string& sourcePath) {
    if (!clip) return 0;
    EnsureOpen();
    Prune();
    auto& d = Data();
    Voice v{d.nextId++, clip, Now(), loop};
    d.voices.push_back(v);
    AudioPlayRecord record{clip->name(), sourcePath, oneShot, loop, volume};
    d.log.push_back(record);
    d.onPlay.Invoke(record);
    return v.id;
}

void AudioSystem::Stop(VoiceId voice) {
    std::erase_if(Data().voices, [&](const Voice& x) { return x.id == voice; });
}

bool AudioSystem::IsPlaying(VoiceId voice) {
    const Voice* v = Find(voice);
    return v && Alive(*v);
}

AudioClipPtr AudioSystem::ClipOf(VoiceId voice) {
    const Voice* v = Find(voice);
    return v && Alive(*v) ? v->clip : nullptr;
}

Event<const AudioPlayRecord&>& AudioSystem::OnPlay() {
    return Data().onPlay;
}
const std::vector<AudioPlayRecord>& AudioSystem::playedLog() {
    return Data().log;
}

std::vector<std::string> AudioSystem::PlayingClipNames() {
    Prune();
    std::vector<std::string> names;
    for (const auto& v : Data().voices) names.push_back(v.clip->name());
    return names;
}

}  // namespace engine
