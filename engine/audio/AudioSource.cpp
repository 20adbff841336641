/*
 * Turns a component's play requests into AudioSystem voices and remembers their ids: one for its
 * own clip, a list for layered sounds. Play and PlayOneShot share one enabled check, while Stop
 * skips it, so the disable and destroy hooks can silence the source in either state.
 */
#include "engine/audio/AudioSource.h"

#include <string>

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"

namespace engine {

bool AudioSource::CanPlay(const char* what) {
    if (isActiveAndEnabled()) return true;
    Log::Warning(std::string("AudioSource.") + what + ": the source is disabled or inactive", sceneObject());
    return false;
}

std::string AudioSource::SourcePath() const {
    return sceneObject() ? sceneObject()->path() : std::string();
}

void AudioSource::Play() {
    if (!CanPlay("Play")) return;
    // Stopping comes before the clip check, so a call with no clip still ends the previous sound.
    AudioSystem::Stop(mVoice);
    mVoice = 0;
    if (!clip) {
        Log::Warning("AudioSource.Play: no clip set", sceneObject());
        return;
    }
    mVoice = AudioSystem::Play(clip, volume, loop, false, SourcePath());
}

void AudioSource::PlayOneShot(const AudioClipPtr& oneShotClip, float volumeScale) {
    if (!CanPlay("PlayOneShot")) return;
    if (!oneShotClip) {
        Log::Warning("AudioSource.PlayOneShot: no clip given", sceneObject());
        return;
    }
    // Forgets one-shots that have ended, or the list would grow with every sound until Stop.
    std::erase_if(mOneShots, [](AudioSystem::VoiceId v) { return !AudioSystem::IsPlaying(v); });
    mOneShots.push_back(AudioSystem::Play(oneShotClip, volume * volumeScale, false, true, SourcePath()));
}

void AudioSource::Stop() {
    AudioSystem::Stop(mVoice);
    mVoice = 0;
    for (auto v : mOneShots) AudioSystem::Stop(v);
    mOneShots.clear();
}

bool AudioSource::isPlaying() const {
    // An id of 0 means no voice; AudioSystem numbers them from 1.
    return mVoice != 0 && AudioSystem::IsPlaying(mVoice);
}

AudioClipPtr AudioSource::playingClip() const {
    return mVoice ? AudioSystem::ClipOf(mVoice) : nullptr;
}

void AudioSource::OnDisable() {
    Stop();
}

void AudioSource::OnDestroy() {
    Stop();
}

}  // namespace engine
