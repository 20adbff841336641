#include "tools/assetgen/Sounds.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "tools/assetgen/Image.h"
#include "tools/assetgen/Noise.h"

namespace assetgen {

namespace {

constexpr int Rate = 44100;
constexpr float Pi = 3.14159265358979f;

// A biquad band-pass (constant peak gain), the usual cookbook form.
class BandPass {
public:
    BandPass(float centre, float q) {
        const float w = 2 * Pi * centre / float(Rate);
        const float alpha = std::sin(w) / (2 * q);
        const float a0 = 1 + alpha;
        b0 = alpha / a0;
        b2 = -alpha / a0;
        a1 = -2 * std::cos(w) / a0;
        a2 = (1 - alpha) / a0;
    }
    float Step(float x) {
        const float y = b0 * x + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }

private:
    float b0, b2, a1, a2;
    float x1 = 0, x2 = 0, y1 = 0, y2 = 0;
};

// Scales the samples so the loudest one reaches `peak`.
void Normalise(std::vector<float>& samples, float peak) {
    float most = 0;
    for (float s : samples) most = std::max(most, std::fabs(s));
    if (most <= 0) return;
    for (float& s : samples) s *= peak / most;
}

// A mono 16-bit PCM WAV file.
std::string Wav(const std::vector<float>& samples) {
    std::string out;
    auto u32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(char((v >> (8 * i)) & 0xFF));
    };
    auto u16 = [&](std::uint16_t v) {
        out.push_back(char(v & 0xFF));
        out.push_back(char(v >> 8));
    };
    const std::uint32_t dataBytes = std::uint32_t(samples.size() * 2);
    out += "RIFF";
    u32(36 + dataBytes);
    out += "WAVEfmt ";
    u32(16);
    u16(1);  // PCM
    u16(1);  // mono
    u32(Rate);
    u32(Rate * 2);
    u16(2);
    u16(16);
    out += "data";
    u32(dataBytes);
    for (float s : samples)
        u16(std::uint16_t(std::int16_t(std::lround(std::clamp(s, -1.0f, 1.0f) * 32767.0f))));
    return out;
}

// Touching lava or spikes: a short hiss of band-passed noise with a few crackles, quick to start and die.
std::vector<float> Fizz() {
    const float seconds = 0.7f;
    std::vector<float> out(std::size_t(seconds * Rate));
    Random random(0xF122);
    BandPass hiss(3200.0f, 0.8f), body(900.0f, 1.2f);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const float t = float(i) / Rate;
        const float attack = std::min(1.0f, t / 0.012f);
        const float decay = std::exp(-t / 0.2f);
        const float flutter =
            0.75f + 0.25f * std::sin(2 * Pi * 23.0f * t + 3.0f * std::sin(2 * Pi * 5.0f * t));
        const float noise = random.Signed();
        float s = (hiss.Step(noise) * 1.0f + body.Step(noise) * 0.35f) * attack * decay * flutter;
        if (random.Next() > 0.9985f) s += random.Signed() * 0.6f * decay;  // crackle
        out[i] = s;
    }
    Normalise(out, 0.8f);
    return out;
}

// Falling out of the world: a whistle sliding down from high to low with a soft rush of air under it.
std::vector<float> Falls() {
    const float seconds = 1.3f;
    std::vector<float> out(std::size_t(seconds * Rate));
    Random random(0xFA11);
    BandPass wind(500.0f, 0.6f);
    float phase = 0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const float t = float(i) / Rate;
        const float glide = std::pow(0.22f, t / seconds);
        const float vibrato = 1.0f + 0.015f * std::sin(2 * Pi * 6.0f * t);
        const float freq = 1500.0f * glide * vibrato;
        phase += 2 * Pi * freq / float(Rate);
        if (phase > 2 * Pi) phase -= 2 * Pi;
        const float attack = std::min(1.0f, t / 0.03f);
        const float release = std::min(1.0f, (seconds - t) / 0.35f);
        const float tone = std::sin(phase) + 0.18f * std::sin(2 * phase);
        out[i] = (tone * 0.85f + wind.Step(random.Signed()) * 0.6f) * attack * release;
    }
    Normalise(out, 0.7f);
    return out;
}

// A tone whose pitch slides exponentially from `from` to `to` Hz, with a quick attack and an exponential tail.
std::vector<float> Chirp(float seconds, float from, float to, float tail, float harmonic) {
    std::vector<float> out(std::size_t(seconds * Rate));
    float phase = 0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const float t = float(i) / Rate;
        const float freq = from * std::pow(to / from, t / seconds);
        phase += 2 * Pi * freq / float(Rate);
        if (phase > 2 * Pi) phase -= 2 * Pi;
        const float attack = std::min(1.0f, t / 0.004f);
        const float release = std::min(1.0f, (seconds - t) / 0.01f);
        out[i] = (std::sin(phase) + harmonic * std::sin(2 * phase)) * attack * std::exp(-t / tail) * release;
    }
    return out;
}

// Adds `part` into `into` starting at `at` seconds, scaled by `gain`, growing `into` as needed.
void Mix(std::vector<float>& into, const std::vector<float>& part, float at, float gain) {
    const std::size_t start = std::size_t(at * Rate);
    if (into.size() < start + part.size()) into.resize(start + part.size(), 0.0f);
    for (std::size_t i = 0; i < part.size(); ++i) into[start + i] += part[i] * gain;
}

// Taking off: a short springy chirp upwards.
std::vector<float> Jump() {
    std::vector<float> out = Chirp(0.16f, 260.0f, 620.0f, 0.07f, 0.25f);
    Normalise(out, 0.55f);
    return out;
}

// Feet meeting a block: a dull thud, low noise under a falling knock, over in a tenth of a second.
std::vector<float> Land() {
    const float seconds = 0.12f;
    std::vector<float> out(std::size_t(seconds * Rate));
    Random random(0x1A4D);
    BandPass thud(180.0f, 0.9f);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const float t = float(i) / Rate;
        const float attack = std::min(1.0f, t / 0.002f);
        out[i] = thud.Step(random.Signed()) * attack * std::exp(-t / 0.03f);
    }
    Mix(out, Chirp(0.09f, 150.0f, 70.0f, 0.03f, 0.0f), 0, 0.5f);
    Normalise(out, 0.5f);
    return out;
}

// Reaching the finish: a bright rising arpeggio of four notes, the last one left ringing.
std::vector<float> Finish() {
    std::vector<float> out;
    const float notes[] = {523.25f, 659.25f, 783.99f, 1046.5f};  // C5 E5 G5 C6
    for (int n = 0; n < 4; ++n) {
        const bool last = n == 3;
        Mix(out, Chirp(last ? 0.9f : 0.35f, notes[n], notes[n] * 1.002f, last ? 0.35f : 0.12f, 0.3f),
            0.09f * float(n), 1.0f);
    }
    Normalise(out, 0.7f);
    return out;
}

// A button pressed: a tiny high tick.
std::vector<float> Click() {
    std::vector<float> out = Chirp(0.045f, 1800.0f, 1100.0f, 0.012f, 0.1f);
    Normalise(out, 0.4f);
    return out;
}

// A level begins: two soft notes, the second a fifth above the first.
std::vector<float> LevelStart() {
    std::vector<float> out;
    Mix(out, Chirp(0.25f, 392.0f, 392.0f, 0.1f, 0.2f), 0, 1.0f);
    Mix(out, Chirp(0.4f, 587.33f, 587.33f, 0.16f, 0.2f), 0.12f, 1.0f);
    Normalise(out, 0.5f);
    return out;
}

}  // namespace

bool WriteSounds(const std::filesystem::path& root, std::string& error) {
    const std::filesystem::path folder = root / "Sounds";
    return WriteFileAtomically(folder / "FizzSound.wav", Wav(Fizz()), error) &&
           WriteFileAtomically(folder / "FallsSound.wav", Wav(Falls()), error) &&
           WriteFileAtomically(folder / "JumpSound.wav", Wav(Jump()), error) &&
           WriteFileAtomically(folder / "LandSound.wav", Wav(Land()), error) &&
           WriteFileAtomically(folder / "FinishSound.wav", Wav(Finish()), error) &&
           WriteFileAtomically(folder / "ClickSound.wav", Wav(Click()), error) &&
           WriteFileAtomically(folder / "LevelStartSound.wav", Wav(LevelStart()), error);
}

}  // namespace assetgen
