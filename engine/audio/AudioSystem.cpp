// The mixer: voices on mixer channels, opened lazily on the real driver, then the dummy one, then none,
// where a silent voice lasts its clip's length by the clock. Easy to get wrong: a channel is reused once
// free, so a voice is alive only while its channel still names it as owner, not merely while it plays.
#include "engine/audio/AudioSystem.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/StaticReset.h"
#include "engine/core/Time.h"

namespace engine {

namespace {

// A buffer of 1024 frames at 44100 Hz is about 23 ms of sound, the step in which the mixer feeds
// the device.
constexpr int Frequency = 44100;
constexpr int Channels = 2;
constexpr int BufferFrames = 1024;
constexpr int FirstVoices = 16;
constexpr int MostVoices = 256;

// Play fills this by position, so the order of the fields matters. The shared clip keeps its
// samples alive while the voice is listed, even if the game drops its own pointer.
struct Voice {
    AudioSystem::VoiceId id = 0;
    AudioClipPtr clip;
    int channel = -1;  // -1: a silent voice, timed by the clock
    double start = 0;
    bool loop = false;
    float volume = 1;
};

struct AudioData {
    bool tried = false;
    bool open = false;
    bool disabled = false;
    bool paused = false;
    float masterVolume = 1;
    std::vector<Voice> voices;
    // Indexed by mixer channel: the id of the voice last started there, or 0. An entry stays set
    // when a sound ends by itself, so Alive asks Mix_Playing as well.
    std::vector<AudioSystem::VoiceId> channelOwner;
    // Starts at 1 because 0 means no voice. Neither Shutdown nor Reset winds it back, so an id
    // kept from before cannot match a later voice.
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

// The mixer's channel volume for a voice: its own volume under the master volume.
int ChannelVolume(float volume) {
    // Adding 0.5 rounds to the nearest step of 0..128: volume 0.3 under master 0.5 gives 19.2 +
    // 0.5, cut to 19.
    return int(std::clamp(volume, 0.0f, 1.0f) * Data().masterVolume * MIX_MAX_VOLUME + 0.5f);
}

bool TryOpen() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    if (Mix_OpenAudio(Frequency, AUDIO_S16SYS, Channels, BufferFrames) != 0) {
        // SDL counts subsystem starts. Without this quit the audio subsystem would stay up on the
        // driver that failed, and the second try would not switch to the dummy one.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    return true;
}

bool Alive(const Voice& v) {
    const auto& d = Data();
    // A silent 1.5 s clip started at 10.0 ends at 11.5; a looping one lasts until it is stopped.
    if (v.channel < 0) return v.loop || Now() - v.start < double(v.clip->length());
    return d.open && v.channel < int(d.channelOwner.size()) &&
           d.channelOwner[std::size_t(v.channel)] == v.id && Mix_Playing(v.channel) != 0;
}

// Ended voices stay listed until this runs, so a listed voice is not necessarily a sounding one.
void Prune() {
    std::erase_if(Data().voices, [](const Voice& v) { return !Alive(v); });
}

// A channel with nothing on it, allocating more when all are busy (up to MostVoices).
int FreeChannel() {
    auto& d = Data();
    int count = int(d.channelOwner.size());
    for (int i = 0; i < count; ++i)
        if (!Mix_Playing(i)) return i;
    if (count >= MostVoices) return -1;
    // Doubles from 16 through 32, 64 and 128 to 256. The first new channel has the old count as
    // its index, so it is free without another search.
    int grown = Mix_AllocateChannels(std::min(MostVoices, count * 2));
    d.channelOwner.resize(std::size_t(grown), 0);
    return grown > count ? count : -1;
}

Voice* Find(AudioSystem::VoiceId id) {
    for (auto& v : Data().voices)
        if (v.id == id) return &v;
    return nullptr;
}

}  // namespace

bool AudioSystem::EnsureOpen() {
    auto& d = Data();
    if (d.tried || d.disabled) return d.open;
    // Set before the attempt, so a failure is remembered and later plays do not retry and warn
    // again until Shutdown clears it.
    d.tried = true;
    if (!TryOpen()) {
        Log::Warning(std::string("Audio device could not be opened (") + SDL_GetError() +
                     "); trying the dummy driver");
        // Override priority beats a driver chosen through the environment. The hint is reset right
        // after the attempt, so an opening after a Shutdown starts with the default driver again.
        SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
        bool ok = TryOpen();
        SDL_ResetHint(SDL_HINT_AUDIODRIVER);
        if (!ok) {
            Log::Warning(std::string("No audio device (") + SDL_GetError() + "); sounds are silent");
            return false;
        }
    }
    d.open = true;
    // Sized by what the mixer granted, not by what was asked, so every index in the table is a
    // real channel.
    d.channelOwner.assign(std::size_t(Mix_AllocateChannels(FirstVoices)), 0);
    if (d.paused) Mix_Pause(-1);
    Log::Info(std::string("Audio: driver ") + driverName());
    return true;
}

bool AudioSystem::isOpen() {
    return Data().open;
}

std::string AudioSystem::driverName() {
    if (!Data().open) return {};
    const char* name = SDL_GetCurrentAudioDriver();
    return name ? name : "";
}

void AudioSystem::SetDeviceDisabled(bool disabled) {
    // Shutdown also clears `tried`, so once the flag is lifted the next use may open the device.
    if (disabled) Shutdown();
    Data().disabled = disabled;
}

void AudioSystem::SetPaused(bool paused) {
    auto& d = Data();
    d.paused = paused;
    if (!d.open) return;
    if (paused)
        Mix_Pause(-1);
    else
        Mix_Resume(-1);
}

void AudioSystem::SetMasterVolume(float volume) {
    auto& d = Data();
    d.masterVolume = std::clamp(volume, 0.0f, 1.0f);
    if (!d.open) return;
    for (const Voice& v : d.voices)
        if (v.channel >= 0) Mix_Volume(v.channel, ChannelVolume(v.volume));
}

float AudioSystem::masterVolume() {
    return Data().masterVolume;
}

void AudioSystem::Shutdown() {
    auto& d = Data();
    d.voices.clear();
    if (d.open) {
        Mix_HaltChannel(-1);
        Mix_CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    d.channelOwner.clear();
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
    Prune();
    auto& d = Data();
    Voice v{d.nextId++, clip, -1, Now(), loop, volume};
    if (d.open && clip->chunk()) {
        int channel = FreeChannel();
        if (channel < 0) {
            Log::Warning("Audio: every voice is busy; '" + clip->name() + "' plays unheard");
        } else {
            // Set before the start, since a reused channel still has the volume of its previous
            // sound.
            Mix_Volume(channel, ChannelVolume(volume));
            if (Mix_PlayChannel(channel, clip->chunk(), loop ? -1 : 0) < 0) {
                Log::Warning("Audio: '" + clip->name() + "' could not start: " + Mix_GetError());
            } else {
                // A channel starts unpaused even when the others are paused, so a sound begun
                // during a pause must be held here.
                if (d.paused) Mix_Pause(channel);
                d.channelOwner[std::size_t(channel)] = v.id;
                v.channel = channel;
            }
        }
    }
    // Unheard voices are listed too; their channel is still -1, so they run by the clock.
    d.voices.push_back(v);
    AudioPlayRecord record{clip->name(), sourcePath, oneShot, loop, volume};
    d.log.push_back(record);
    // Handlers get the local record, not the log's entry: a handler that plays another sound may
    // grow the log and move its entries.
    d.onPlay.Invoke(record);
    return v.id;
}

void AudioSystem::Stop(VoiceId voice) {
    auto& d = Data();
    Voice* v = Find(voice);
    if (!v) return;
    // A sound can end between Play's Prune and its search for a channel, leaving a listed voice
    // whose channel now belongs to a newer one. The owner check keeps Stop from cutting off that
    // newer sound.
    if (v->channel >= 0 && d.open && d.channelOwner[std::size_t(v->channel)] == voice) {
        Mix_HaltChannel(v->channel);
        d.channelOwner[std::size_t(v->channel)] = 0;
    }
    std::erase_if(d.voices, [&](const Voice& x) { return x.id == voice; });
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
