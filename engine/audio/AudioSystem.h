#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/core/Event.h"

namespace engine {

// One start of a sound, as tests and scripted runs see it.
struct AudioPlayRecord {
    std::string clipName;
    std::string sourcePath;  // hierarchy path of the source's object ("LevelRoot"), empty when none
    bool oneShot = false;
    bool loop = false;
    float volume = 1;
};

// The mixer behind every AudioSource. It opens the device lazily (first clip load or play): the system's
// default driver first, SDL's "dummy" driver when that fails (so playback still runs, unheard), and with
// neither it stays silent: plays are still recorded and a silent voice "plays" for its clip's length by the
// engine's real-time clock. Main thread only.
class AudioSystem {
public:
    using VoiceId = std::uint64_t;

    // Opens the device if not tried yet; true when a device (real or dummy) is open.
    static bool EnsureOpen();
    // True while a device is open.
    static bool isOpen();
    // The SDL audio driver in use ("pulseaudio", "dummy"), or empty when silent.
    static std::string driverName();
    // Never opens a device while set (headless runs, tests of the silent path); closes one that is open.
    static void SetDeviceDisabled(bool disabled);
    // Pauses or resumes every voice (the application went to the background and back).
    static void SetPaused(bool paused);
    // Scales every voice, playing or to come, by `volume` in [0, 1] (the player's master volume).
    static void SetMasterVolume(float volume);
    // The master volume (1 until set).
    static float masterVolume();
    // Stops every voice and closes the device; the next use opens it again.
    static void Shutdown();
    // Shutdown, forgets the play log, OnPlay handlers and the disabled flag (each test starts clean).
    static void Reset();

    // Starts a clip on a free voice and records the play; returns its voice (0 when the clip is null).
    static VoiceId Play(const AudioClipPtr& clip, float volume, bool loop, bool oneShot,
                        const std::string& sourcePath);
    // Stops a voice (no effect when it already ended).
    static void Stop(VoiceId voice);
    // True while the voice is sounding (a looping voice until stopped).
    static bool IsPlaying(VoiceId voice);
    // The clip a voice plays, or null once it ended.
    static AudioClipPtr ClipOf(VoiceId voice);

    // Raised on every play, after it started.
    static Event<const AudioPlayRecord&>& OnPlay();
    // Every play since the last reset, oldest first.
    static const std::vector<AudioPlayRecord>& playedLog();
    // Names of the clips sounding now, in the order they started.
    static std::vector<std::string> PlayingClipNames();
};

}  // namespace engine
