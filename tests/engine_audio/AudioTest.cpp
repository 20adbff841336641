/*
 * Runs audio clips, sources and the audio system against SDL's dummy driver or with the device
 * switched off, so no sound card is needed. The tests build WAV files in memory, load them as
 * clips and play them through a source in a small scene. Results are read from two places: the log
 * of plays, which keeps growing, and the list of clips sounding now. Engine state is static, so
 * the fixture resets it around each test, and it collects logged errors and warnings for the tests
 * to count.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/StaticReset.h"
#include "engine/core/Time.h"
#include "testing/TempFolder.h"

namespace engine {
namespace {

// A 16-bit PCM WAV file of a quiet sine tone.
std::vector<std::uint8_t> MakeWav(float seconds, int rate = 8000, int channels = 1) {
    // For 1.5 s at 22050 Hz in stereo this gives 33075 frames and, at two bytes a sample, 132300
    // data bytes.
    const std::uint32_t frames = std::uint32_t(seconds * float(rate));
    const std::uint32_t dataBytes = frames * std::uint32_t(channels) * 2;
    std::vector<std::uint8_t> out;
    // WAV numbers are little-endian, so the lowest byte goes first whatever the host's own order.
    auto u32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(std::uint8_t(v >> (8 * i)));
    };
    auto u16 = [&](std::uint16_t v) {
        out.push_back(std::uint8_t(v));
        out.push_back(std::uint8_t(v >> 8));
    };
    // Copies exactly four characters; the literal's closing zero must not get into the file.
    auto tag = [&](const char* t) { out.insert(out.end(), t, t + 4); };
    tag("RIFF");
    // The size counts what follows this field: 4 bytes for WAVE, 24 for the format chunk with its
    // header and 8 for the data header make 36, then the samples.
    u32(36 + dataBytes);
    tag("WAVE");
    tag("fmt ");
    // Length of the format chunk's body, the six fields up to the bits per sample.
    u32(16);
    u16(1);  // PCM
    u16(std::uint16_t(channels));
    u32(std::uint32_t(rate));
    // Bytes per second, then below it bytes per frame: 88200 and 4 for 22050 Hz stereo.
    u32(std::uint32_t(rate * channels * 2));
    u16(std::uint16_t(channels * 2));
    u16(16);
    tag("data");
    u32(dataBytes);
    // Each channel gets the same sample. The peak of 800 out of 32767 keeps the tone quiet, and
    // 0.3 radians a frame is about 380 Hz at the default rate.
    for (std::uint32_t f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c) u16(std::uint16_t(std::int16_t(800 * std::sin(float(f) * 0.3f))));
    return out;
}

// Shared setup for the audio tests. The log listener captures the fixture, so it must be removed
// before the fixture goes.
class AudioTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Must be set before anything opens the device; the 1 overrides a value already in the
        // environment.
        setenv("SDL_AUDIODRIVER", "dummy", 1);  // never make noise on a developer's speakers
        StaticReset::ResetAll();
        token = Log::AddListener([this](LogLevel level, const std::string& line) {
            if (level == LogLevel::Error) errors.push_back(line);
            if (level == LogLevel::Warning) warnings.push_back(line);
        });
    }
    void TearDown() override {
        Log::RemoveListener(token);
        StaticReset::ResetAll();
        Time::SetClock(nullptr);  // before `clock` goes
    }

    // A scene with one object "LevelRoot" holding an audio source.
    AudioSource* MakeSource() {
        // Registering only stores the builder; the object and its source come into being when the
        // scene is loaded below. The scene owns the source, so the returned pointer is good only
        // as long as its object lives.
        SceneManager::RegisterScene("AudioTestScene", [](Scene& scene) {
            scene.CreateObject("LevelRoot")->AddComponent<AudioSource>();
        });
        EXPECT_TRUE(SceneManager::LoadSceneNow("AudioTestScene"));
        return SceneManager::activeScene()->Find("LevelRoot")->GetComponent<AudioSource>();
    }

    // Names from the play log, in order and including clips that have since stopped, unlike
    // AudioSystem::PlayingClipNames.
    std::vector<std::string> PlayedNames() const {
        std::vector<std::string> names;
        for (const auto& r : AudioSystem::playedLog()) names.push_back(r.clipName);
        return names;
    }

    ManualClock clock;  // for the tests that set it
    std::vector<std::string> errors, warnings;
    int token = 0;
};

using Names = std::vector<std::string>;

TEST_F(AudioTest, ClipsFromBytesAndFilesKnowNameAndLength) {
    // Rate and channel count both differ from the helper's defaults, so a length worked out
    // without reading the header would come out wrong.
    auto wav = MakeWav(1.5f, 22050, 2);
    AudioClipPtr fizz = AudioClip::LoadFromMemory(wav, "fizz");
    ASSERT_TRUE(fizz);
    EXPECT_EQ(fizz->name(), "fizz");
    EXPECT_NEAR(fizz->length(), 1.5f, 0.01f);
    EXPECT_TRUE(fizz->audible());
    EXPECT_EQ(AudioSystem::driverName(), "dummy");

    AudioClipPtr falls;
    {
        // The clip is declared outside this block, so its checks run after the folder object is
        // gone.
        TempFolder dir("skyhop-audio");
        auto bytes = MakeWav(0.25f);
        // The stream is a temporary that closes at the end of this statement, so the bytes are in
        // the file before it is loaded.
        std::ofstream(dir / "falls.wav", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        falls = AudioClip::LoadFromFile((dir / "falls.wav").string());
    }
    ASSERT_TRUE(falls);
    // The name is the file's name without folder or extension.
    EXPECT_EQ(falls->name(), "falls");
    EXPECT_NEAR(falls->length(), 0.25f, 0.01f);
    EXPECT_TRUE(errors.empty());
}

// Each broken input gives a null clip and one error naming the clip, with a device and without one.
TEST_F(AudioTest, BrokenSoundsGiveNullAndAnError) {
    auto good = MakeWav(0.5f);
    const std::string garbage = "RIFF\x10\0\0\0WAVEthis is not a sound at all";
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
    };
    // The 20 bytes of header_only end just after the format chunk's length, so the chunk is
    // announced but none of its fields are there.
    const std::vector<Case> cases = {
        {"empty", {}},
        {"garbage", std::vector<std::uint8_t>(garbage.begin(), garbage.end())},
        {"header_only", std::vector<std::uint8_t>(good.begin(), good.begin() + 20)},
        {"text", {'h', 'e', 'l', 'l', 'o'}},
    };
    for (bool withDevice : {true, false}) {
        AudioSystem::SetDeviceDisabled(!withDevice);
        for (const auto& c : cases) {
            // Cleared for each case, so the count of exactly one below belongs to this load alone.
            errors.clear();
            AudioClipPtr clip = AudioClip::LoadFromMemory(c.bytes, c.name);
            EXPECT_FALSE(clip) << c.name << (withDevice ? " with device" : " silent");
            ASSERT_EQ(errors.size(), 1u) << c.name;
            EXPECT_NE(errors[0].find(std::string("'") + c.name + "'"), std::string::npos) << errors[0];
        }
    }
    errors.clear();
    // The device is still switched off here from the loop's last pass. The error names the clip by
    // the file's stem, as a successful load would.
    EXPECT_FALSE(AudioClip::LoadFromFile("/nonexistent/folder/missing.wav"));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("'missing'"), std::string::npos);
}

TEST_F(AudioTest, PlayRecordsTheClipAndCutsOffThePreviousOne) {
    AudioSource* source = MakeSource();
    ASSERT_NE(source, nullptr);
    // Five seconds is far longer than the test takes, so a clip missing from the playing list was
    // cut off and did not simply run out.
    auto fizz = AudioClip::LoadFromMemory(MakeWav(5), "fizz");
    auto falls = AudioClip::LoadFromMemory(MakeWav(5), "falls");
    ASSERT_TRUE(fizz && falls);

    std::vector<AudioPlayRecord> heard;
    // The event hands over the same kind of record as the log keeps, so both are checked for the
    // two plays.
    AudioSystem::OnPlay().Subscribe([&](const AudioPlayRecord& r) { heard.push_back(r); });

    source->clip = fizz;
    source->Play();
    EXPECT_TRUE(source->isPlaying());
    EXPECT_EQ(source->playingClip(), fizz);
    EXPECT_EQ(AudioSystem::PlayingClipNames(), Names{"fizz"});

    source->clip = falls;
    source->Play();
    EXPECT_TRUE(source->isPlaying());
    EXPECT_EQ(source->playingClip(), falls);
    EXPECT_EQ(AudioSystem::PlayingClipNames(), Names{"falls"});  // fizz was cut off

    EXPECT_EQ(PlayedNames(), (Names{"fizz", "falls"}));
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[1].clipName, "falls");
    EXPECT_EQ(heard[1].sourcePath, "LevelRoot");
    EXPECT_FALSE(heard[1].oneShot);

    source->Play();  // the same clip again starts over on the same voice
    EXPECT_EQ(AudioSystem::PlayingClipNames(), Names{"falls"});
    EXPECT_EQ(PlayedNames().size(), 3u);
}

TEST_F(AudioTest, OneShotsLayerAndStopEndsEverything) {
    AudioSource* source = MakeSource();
    auto music = AudioClip::LoadFromMemory(MakeWav(5), "music");
    auto click = AudioClip::LoadFromMemory(MakeWav(5), "click");
    source->clip = music;
    source->loop = true;
    source->Play();
    // A one-shot gets a voice of its own beside the source's clip, and its volume goes into the
    // play record.
    source->PlayOneShot(click, 0.5f);
    source->PlayOneShot(click);
    EXPECT_EQ(AudioSystem::PlayingClipNames(), (Names{"music", "click", "click"}));
    // One-shots don't count as the source's playing clip.
    EXPECT_EQ(source->playingClip(), music);
    ASSERT_EQ(AudioSystem::playedLog().size(), 3u);
    EXPECT_TRUE(AudioSystem::playedLog()[0].loop);
    EXPECT_TRUE(AudioSystem::playedLog()[1].oneShot);
    EXPECT_FLOAT_EQ(AudioSystem::playedLog()[1].volume, 0.5f);

    source->Play();  // restarts the music only
    // The music has moved to the end because its voice was started anew, after the two clicks that
    // kept running.
    EXPECT_EQ(AudioSystem::PlayingClipNames(), (Names{"click", "click", "music"}));

    // Unlike Play, Stop also ends the one-shots the source started.
    source->Stop();
    EXPECT_FALSE(source->isPlaying());
    EXPECT_TRUE(AudioSystem::PlayingClipNames().empty());
}

TEST_F(AudioTest, NoClipDisabledAndDestroyedSources) {
    AudioSource* source = MakeSource();
    source->Play();  // no clip: a warning, nothing played
    EXPECT_FALSE(source->isPlaying());
    EXPECT_TRUE(AudioSystem::playedLog().empty());
    EXPECT_EQ(warnings.size(), 1u);

    source->clip = AudioClip::LoadFromMemory(MakeWav(5), "fizz");
    source->Play();
    source->SetEnabled(false);  // disabling stops the sound
    EXPECT_TRUE(AudioSystem::PlayingClipNames().empty());
    source->Play();  // and a disabled source does not play
    EXPECT_FALSE(source->isPlaying());
    // Still a single entry: the plays without a clip and while disabled left no record.
    EXPECT_EQ(PlayedNames(), Names{"fizz"});

    source->SetEnabled(true);
    source->Play();
    EXPECT_TRUE(source->isPlaying());
    // The source dies with its object, so from here on only the audio system may be asked, not
    // `source`.
    Object::DestroyImmediate(source->sceneObject());
    EXPECT_TRUE(AudioSystem::PlayingClipNames().empty());
}

// With the device switched off everything still runs: plays are recorded and a silent voice lasts as
// long as its clip by the engine clock.
TEST_F(AudioTest, SilentWithoutADevice) {
    Time::SetClock(&clock);
    // Switched off before the clip is loaded, so the clip has a length but is not audible.
    AudioSystem::SetDeviceDisabled(true);
    AudioSource* source = MakeSource();
    auto fizz = AudioClip::LoadFromMemory(MakeWav(1.0f), "fizz");
    ASSERT_TRUE(fizz);
    EXPECT_FALSE(fizz->audible());
    EXPECT_NEAR(fizz->length(), 1.0f, 0.01f);
    EXPECT_FALSE(AudioSystem::isOpen());

    source->clip = fizz;
    source->Play();
    EXPECT_EQ(PlayedNames(), Names{"fizz"});
    EXPECT_TRUE(source->isPlaying());
    // 0.9 s into a 1 s clip it still plays; the next step brings the clock to 1.1 s and past its
    // end. No real time has to pass.
    clock.Advance(0.9);
    EXPECT_TRUE(source->isPlaying());
    clock.Advance(0.2);
    EXPECT_FALSE(source->isPlaying());
    EXPECT_TRUE(AudioSystem::PlayingClipNames().empty());
    EXPECT_TRUE(errors.empty());
}

TEST_F(AudioTest, FallsBackToTheDummyDriver) {
    // Replaces the dummy driver chosen in SetUp, and has to come before the device is first
    // opened.
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    EXPECT_TRUE(AudioSystem::EnsureOpen());
    EXPECT_EQ(AudioSystem::driverName(), "dummy");
    // The fallback is reported as a warning; the ASSERT makes sure there is one before it is
    // indexed.
    ASSERT_FALSE(warnings.empty());
    EXPECT_NE(warnings[0].find("dummy"), std::string::npos);
    auto clip = AudioClip::LoadFromMemory(MakeWav(0.5f), "beep");
    ASSERT_TRUE(clip);
    EXPECT_TRUE(clip->audible());
}

}  // namespace
}  // namespace engine
