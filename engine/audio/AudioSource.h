#pragma once

#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Component.h"

namespace engine {

// Plays clips from a scene object. Its own clip plays on one voice: Play starts it over, cutting off what
// that voice still played. PlayOneShot layers extra sounds that Play does not cut. Volume and loop are read
// when a sound starts. Disabling or destroying the source stops everything it plays.
class AudioSource : public Behaviour {
public:
    AudioClipPtr clip;
    float volume = 1.0f;  // 0..1
    bool loop = false;

    // Starts `clip` from the beginning, cutting off its previous play; nothing happens without a clip.
    void Play();
    // Plays another clip over whatever plays, at volume × volumeScale, never looping.
    void PlayOneShot(const AudioClipPtr& oneShotClip, float volumeScale = 1.0f);
    // Stops its clip and every one-shot it started.
    void Stop();
    // True while its own clip plays (one-shots do not count).
    bool isPlaying() const;
    // The clip its own voice is playing now, or null.
    AudioClipPtr playingClip() const;

    void OnDisable() override;
    void OnDestroy() override;

private:
    bool CanPlay(const char* what);
    std::string SourcePath() const;

    AudioSystem::VoiceId mVoice = 0;
    std::vector<AudioSystem::VoiceId> mOneShots;
};

}  // namespace engine
