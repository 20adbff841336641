// The browser build's audio: Emscripten's OpenAL, which plays through the page's Web Audio. WAV clips
// (8- or 16-bit PCM) become OpenAL buffers; each voice is a source. With no audio context (a browser
// without Web Audio) every voice is a silent one timed by the clock, as on a desktop with no audio device.
// Plays are recorded and raise OnPlay either way, so the game and its scripted runs behave alike.
#include <AL/al.h>
#include <AL/alc.h>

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
#include "engine/core/StaticReset.h"
#include "engine/core/Time.h"
#include "engine/data/Resources.h"

// AudioClip keeps an opaque chunk (SDL_mixer's on the desktop); in the page it is an OpenAL buffer.
struct Mix_Chunk {
    // LoadFromMemory makes the chunk only once OpenAL has accepted the samples, and the clip that
    // receives it deletes it.
    ALuint buffer = 0;
};

namespace engine {

namespace {

// More voices than a level ever sounds at once; past that a play is recorded but not heard.
constexpr std::size_t MostSources = 32;

// Play fills this by position, so the order of the fields matters. The shared clip stays alive
// while the voice is listed, even if the game drops its own pointer.
struct Voice {
    AudioSystem::VoiceId id = 0;
    AudioClipPtr clip;
    double start = 0;
    bool loop = false;
    float volume = 1;
    ALuint source = 0;  // 0: a silent voice, timed by the clock
};

struct AudioData {
    bool tried = false;
    bool open = false;
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    // Sources are kept for reuse until Shutdown. Which ones are taken is not stored here;
    // FreeSource works it out from the voices.
    std::vector<ALuint> sources;
    bool paused = false;
    bool disabled = false;
    float masterVolume = 1;
    std::vector<Voice> voices;
    // Starts at 1 because 0 means no voice. Reset leaves it alone, so an id kept from before a
    // reset cannot stop or match a later voice.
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
    // A silent 2 s clip started at 5.0 ends at 7.0; a looping one lasts until it is stopped.
    if (!v.source) return v.loop || Now() - v.start < double(v.clip->length());
    ALint state = AL_STOPPED;
    alGetSourcei(v.source, AL_SOURCE_STATE, &state);
    // Paused counts as alive, or Prune would drop the voices held by SetPaused and they could not
    // resume. A failed query leaves the state at stopped, so the voice counts as ended.
    return state == AL_PLAYING || state == AL_PAUSED;
}

float Gain(float volume) {
    // Volume 0.5 under master 0.5 gives a gain of 0.25; a volume above 1 counts as 1.
    return std::clamp(volume, 0.0f, 1.0f) * Data().masterVolume;
}

// A source no voice sounds on, making one while there are fewer than MostSources; 0 when all are busy.
ALuint FreeSource() {
    auto& d = Data();
    for (ALuint s : d.sources) {
        // Busy means that a listed voice names the source, whatever its state. Ended voices
        // therefore hold their sources until Prune, which Play runs first.
        const bool busy =
            std::any_of(d.voices.begin(), d.voices.end(), [&](const Voice& v) { return v.source == s; });
        if (!busy) return s;
    }
    if (d.sources.size() >= MostSources) return 0;
    // Clears any older error, so the check below judges only alGenSources.
    alGetError();
    ALuint s = 0;
    alGenSources(1, &s);
    if (alGetError() != AL_NO_ERROR) return 0;
    d.sources.push_back(s);
    return s;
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

// WAV numbers are stored lowest byte first: 44 AC 00 00 in hex is 44100. Each byte is widened
// before its shift, so a high top byte does not land in a signed int's sign bit. The caller must
// have checked that four bytes are there.
std::uint32_t Le32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}
std::uint16_t Le16(const std::uint8_t* p) {
    return std::uint16_t(p[0] | p[1] << 8);
}

struct Wav {
    float seconds = 0;
    int channels = 0, rate = 0, bits = 0, format = 1;
    // A view into the bytes given to ReadWav, not a copy, so those bytes must outlive it.
    std::span<const std::uint8_t> samples;
};

// A RIFF WAVE file's format and samples, or an error: read as strictly as a decoder would, so a broken
// file is reported whether or not it can be heard.
std::optional<Wav> ReadWav(std::span<const std::uint8_t> b, std::string& why) {
    // The fixed header is 12 bytes: "RIFF", a four-byte size that is not checked here, then
    // "WAVE". The length test comes first so that the compares stay inside the data.
    if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(b.data() + 8, "WAVE", 4) != 0) {
        why = "not a RIFF WAVE file";
        return std::nullopt;
    }
    std::uint32_t rate = 0, bytesPerSecond = 0;
    Wav wav;
    std::size_t at = 12;
    // Walks the chunks, each a four-byte tag and a four-byte size before its body. Unknown chunks
    // are skipped, and fewer than 8 remaining bytes end the search.
    while (at + 8 <= b.size()) {
        const std::uint32_t size = Le32(b.data() + at + 4);
        const std::uint8_t* body = b.data() + at + 8;
        const std::size_t left = b.size() - at - 8;
        if (std::memcmp(b.data() + at, "fmt ", 4) == 0) {
            // The fields read below reach up to byte 16 of the body, so both the declared size and
            // the bytes really present must cover them.
            if (size < 16 || left < 16) break;
            const std::uint16_t channels = Le16(body + 2);
            rate = Le32(body + 4);
            const std::uint16_t bits = Le16(body + 14);
            // For 44100 Hz, 2 channels and 16 bits this is 176400. Under 8 bits the division gives
            // 0, and the data chunk is then refused.
            bytesPerSecond = rate * channels * (bits / 8u);
            wav.format = Le16(body);
            wav.channels = channels, wav.rate = int(rate), wav.bits = bits;
        } else if (std::memcmp(b.data() + at, "data", 4) == 0) {
            // The format must come before the samples; without it their length in seconds cannot
            // be worked out, and the division below would be by zero.
            if (!bytesPerSecond) break;
            // A file cut short keeps what it has: a chunk that claims 1000 bytes with 600 left
            // yields 600.
            const std::uint64_t bytes = std::min<std::uint64_t>(size, left);
            wav.seconds = float(double(bytes) / double(bytesPerSecond));
            wav.samples = b.subspan(at + 8, std::size_t(bytes));
            return wav;
        }
        // Checked before the step, so `at` moves past the end by no more than a missing padding
        // byte, which the loop condition catches.
        if (size > left) break;
        // Chunks are padded to an even length: a body of 5 bytes moves on by 8 + 5 + 1 = 14.
        at += 8 + size + (size & 1u);
    }
    why = rate ? "no sample data" : "no usable format chunk";
    return std::nullopt;
}

}  // namespace

AudioClip::AudioClip(std::string name, float length, Mix_Chunk* chunk)
    : mName(std::move(name)), mLength(length), mChunk(chunk) {}

AudioClip::~AudioClip() {
    if (!mChunk) return;
    if (Data().open) alDeleteBuffers(1, &mChunk->buffer);
    delete mChunk;
}

AudioClipPtr AudioClip::LoadFromMemory(std::span<const std::uint8_t> bytes, std::string name) {
    if (bytes.empty()) return Fail(name, "no data");
    // OpenAL takes the sample size as a signed int; this limit keeps the conversion below in
    // range.
    if (bytes.size() > std::size_t(INT_MAX)) return Fail(name, "too large");
    std::string why;
    // Parsed before any device is opened, so broken data gives null with or without audio, while a
    // readable file that cannot be heard still gives a clip with its length.
    std::optional<Wav> wav = ReadWav(bytes, why);
    if (!wav) return Fail(name, why);
    Mix_Chunk* chunk = nullptr;
    const bool pcm = wav->format == 1 && (wav->bits == 8 || wav->bits == 16) && wav->channels >= 1 &&
                     wav->channels <= 2 && wav->rate > 0;
    if (!pcm) {
        Log::Warning("AudioClip '" + name + "': only 8- and 16-bit PCM plays in the page; it stays silent");
    } else if (AudioSystem::EnsureOpen()) {
        const ALenum format = wav->channels == 1 ? (wav->bits == 8 ? AL_FORMAT_MONO8 : AL_FORMAT_MONO16)
                                                 : (wav->bits == 8 ? AL_FORMAT_STEREO8 : AL_FORMAT_STEREO16);
        // OpenAL keeps an error until it is asked for: one left by an earlier call must not count here.
        alGetError();
        ALuint buffer = 0;
        alGenBuffers(1, &buffer);
        // OpenAL copies the samples, so the caller's bytes may go once this returns. The single
        // check below also covers alGenBuffers, since the first error is kept until it is read.
        alBufferData(buffer, format, wav->samples.data(), ALsizei(wav->samples.size()), wav->rate);
        if (const ALenum error = alGetError(); error == AL_NO_ERROR) {
            chunk = new Mix_Chunk{buffer};
        } else {
            alDeleteBuffers(1, &buffer);
            Log::Warning("AudioClip '" + name + "': the page's audio refused its samples (OpenAL error " +
                         std::to_string(error) + "); it stays silent");
        }
    }
    return AudioClipPtr(new AudioClip(std::move(name), wav->seconds, chunk));
}

AudioClipPtr AudioClip::LoadFromFile(const std::string& path) {
    // Taken before opening, so a failure can name the clip: "Sounds/fizz.wav" becomes "fizz".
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
    // The path has no extension, so the whole last part is the name: "Sounds/JumpSound" becomes
    // "JumpSound".
    return LoadFromMemory(*bytes, std::filesystem::path(path).filename().string());
}

bool AudioSystem::EnsureOpen() {
    auto& d = Data();
    if (d.tried || d.disabled) return d.open;
    // Set before the attempt, so a page without audio is asked and warned about once, not at each
    // play, until Shutdown clears it.
    d.tried = true;
    // The browser starts the page's audio on the player's first tap or key; until then it plays unheard.
    d.device = alcOpenDevice(nullptr);
    d.context = d.device ? alcCreateContext(d.device, nullptr) : nullptr;
    if (!d.context || !alcMakeContextCurrent(d.context)) {
        Log::Warning("Audio: the page has no Web Audio; sounds are silent");
        // Either step may have failed, so only what was made is undone, the context before its
        // device.
        if (d.context) alcDestroyContext(d.context);
        if (d.device) alcCloseDevice(d.device);
        d.context = nullptr, d.device = nullptr;
        return false;
    }
    d.open = true;
    Log::Info("Audio: driver " + driverName());
    return true;
}

bool AudioSystem::isOpen() {
    return Data().open;
}

std::string AudioSystem::driverName() {
    return Data().open ? "webaudio" : "";
}

void AudioSystem::SetDeviceDisabled(bool disabled) {
    // Shutdown also forgets the earlier attempt, so the next use after re-enabling may open the
    // device.
    if (disabled) Shutdown();
    Data().disabled = disabled;
}

void AudioSystem::SetPaused(bool paused) {
    auto& d = Data();
    d.paused = paused;
    for (const Voice& v : d.voices) {
        if (!v.source) continue;
        ALint state = AL_STOPPED;
        alGetSourcei(v.source, AL_SOURCE_STATE, &state);
        // Only playing sources are paused and only paused ones resumed: alSourcePlay on a stopped
        // source would start an ended sound over.
        if (paused && state == AL_PLAYING) alSourcePause(v.source);
        if (!paused && state == AL_PAUSED) alSourcePlay(v.source);
    }
}

void AudioSystem::SetMasterVolume(float volume) {
    auto& d = Data();
    d.masterVolume = std::clamp(volume, 0.0f, 1.0f);
    for (const Voice& v : d.voices)
        if (v.source) alSourcef(v.source, AL_GAIN, Gain(v.volume));
}

float AudioSystem::masterVolume() {
    return Data().masterVolume;
}

void AudioSystem::Shutdown() {
    auto& d = Data();
    for (const Voice& v : d.voices)
        if (v.source) alSourceStop(v.source);
    // Done while the context is still current, because dropping a voice can destroy its clip,
    // whose destructor calls OpenAL.
    d.voices.clear();
    if (d.open) {
        // Sources go before their context, and the context is released and destroyed before the
        // device it runs on is closed.
        if (!d.sources.empty()) alDeleteSources(ALsizei(d.sources.size()), d.sources.data());
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(d.context);
        alcCloseDevice(d.device);
    }
    d.sources.clear();
    d.context = nullptr, d.device = nullptr;
    d.open = false;
    d.tried = false;
}

void AudioSystem::Reset() {
    Shutdown();
    auto& d = Data();
    d.disabled = false;
    d.paused = false;
    d.masterVolume = 1;
    d.log.clear();
    d.onPlay.Clear();
}

AudioSystem::VoiceId AudioSystem::Play(const AudioClipPtr& clip, float volume, bool loop, bool oneShot,
                                       const std::string& sourcePath) {
    if (!clip) return 0;
    EnsureOpen();
    // Frees the sources of ended sounds before FreeSource looks for one. Such a source is stopped,
    // and OpenAL lets a buffer be changed only on a source that is neither playing nor paused.
    Prune();
    auto& d = Data();
    Voice v{d.nextId++, clip, Now(), loop, volume, 0};
    if (d.open && clip->chunk()) {
        v.source = FreeSource();
        if (!v.source) {
            Log::Warning("Audio: every voice is busy; '" + clip->name() + "' plays unheard");
        } else {
            alSourcei(v.source, AL_BUFFER, ALint(clip->chunk()->buffer));
            alSourcei(v.source, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
            alSourcef(v.source, AL_GAIN, Gain(volume));
            alSourcePlay(v.source);
            // Started first, then paused, because SetPaused resumes only sources in the paused
            // state; one never started would not sound after the pause and would count as ended.
            if (d.paused) alSourcePause(v.source);
        }
    }
    // A voice without a source is listed too and runs by the clock, so its id works in Stop and
    // IsPlaying like any other.
    d.voices.push_back(v);
    AudioPlayRecord record{clip->name(), sourcePath, oneShot, loop, volume};
    d.log.push_back(record);
    // Handlers get the local record, since one that plays another sound may grow the log and move
    // its entries.
    d.onPlay.Invoke(record);
    return v.id;
}

void AudioSystem::Stop(VoiceId voice) {
    // The source is stopped but not deleted; erasing the voice is what makes it free for the next
    // Play.
    if (Voice* v = Find(voice); v && v->source) alSourceStop(v->source);
    std::erase_if(Data().voices, [&](const Voice& x) { return x.id == voice; });
}

bool AudioSystem::IsPlaying(VoiceId voice) {
    const Voice* v = Find(voice);
    // Being listed is not enough, as an ended voice stays in the list until the next Prune.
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
