#include "core/AudioMixer.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

AudioMixer& AudioMixer::instance()
{
    static AudioMixer mixer;
    return mixer;
}

AudioMixer::AudioMixer() = default;

// A process that ends without close() (exit() from a lost display, say) still
// runs this destructor: close() stops the audio thread before the streams and
// sounds it reads are freed. After close() nothing here touches SDL.
AudioMixer::~AudioMixer() { close(); }

bool AudioMixer::open()
{
    if (opened)
        return true;
    SDL_AudioSpec want;
    SDL_zero(want);
    want.freq = SampleRate;
    want.format = AUDIO_F32LSB;
    want.channels = Channels;
    want.samples = BlockFrames;
    want.callback = &AudioMixer::audioCallback;
    want.userdata = this;
    // No allowed changes: SDL converts to whatever the device really uses.
    SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    if (id == 0) {
        std::fprintf(stderr, "AudioMixer: SDL_OpenAudioDevice failed: %s\n", SDL_GetError());
        return false;
    }
    deviceId = id;
    opened = true;
    SDL_PauseAudioDevice(deviceId, 0);
    return true;
}

void AudioMixer::close()
{
    if (deviceId != 0) {
        SDL_PauseAudioDevice(deviceId, 1);
        SDL_CloseAudioDevice(deviceId);
        deviceId = 0;
    }
    std::lock_guard<std::mutex> lock(mutex);
    streams.clear();
    sfx.clear();
    opened = false;
}

std::int32_t AudioMixer::addStream(FillFunction fill)
{
    std::lock_guard<std::mutex> lock(mutex);
    std::int32_t id = nextStreamId++;
    streams.push_back(Stream{id, std::move(fill)});
    return id;
}

void AudioMixer::removeStream(std::int32_t id)
{
    std::lock_guard<std::mutex> lock(mutex);
    std::erase_if(streams, [id](const Stream& s) { return s.id == id; });
}

std::uint32_t AudioMixer::playSfx(std::vector<float> samples)
{
    std::lock_guard<std::mutex> lock(mutex);
    // A finished sound is never heard again: free it now, on the main thread,
    // rather than keeping every chime of the session in memory.
    std::erase_if(sfx, [](const std::unique_ptr<Sfx>& s) { return s->done.load(); });
    auto sound = std::make_unique<Sfx>();
    sound->id = nextSfxId++;
    sound->samples = std::move(samples);
    std::uint32_t id = sound->id;
    sfx.push_back(std::move(sound));
    return id;
}

std::uint64_t AudioMixer::sfxPosition(std::uint32_t id)
{
    std::lock_guard<std::mutex> lock(mutex);
    for (const auto& s : sfx)
        if (s->id == id)
            return s->position.load() / 2;
    return 0;
}

std::uint64_t AudioMixer::sfxLength(std::uint32_t id)
{
    std::lock_guard<std::mutex> lock(mutex);
    for (const auto& s : sfx)
        if (s->id == id)
            return s->samples.size() / 2;
    return 0;
}

void AudioMixer::stopSfx(std::uint32_t id)
{
    std::lock_guard<std::mutex> lock(mutex);
    std::erase_if(sfx, [id](const std::unique_ptr<Sfx>& s) { return s->id == id; });
}

void AudioMixer::audioCallback(void* userdata, std::uint8_t* stream, int len)
{
    auto* mixer = static_cast<AudioMixer*>(userdata);
    mixer->mix(reinterpret_cast<float*>(stream), len / 8);
}

void AudioMixer::mix(float* out, std::int32_t frames)
{
    if (frames <= 0)
        return;
    const std::size_t count = static_cast<std::size_t>(frames) * 2;
    std::fill(out, out + count, 0.0f);

    std::lock_guard<std::mutex> lock(mutex);
    if (scratch.size() < count)
        scratch.resize(count);

    for (auto& stream : streams) {
        std::fill(scratch.begin(), scratch.begin() + count, 0.0f);
        stream.fill(scratch.data(), frames);
        for (std::size_t i = 0; i < count; ++i)
            out[i] += scratch[i];
    }

    for (auto& s : sfx) {
        if (s->done.load())
            continue;
        std::uint64_t p = s->position.load();
        const std::uint64_t size = s->samples.size();
        const std::uint64_t n = p < size ? std::min<std::uint64_t>(count, size - p) : 0;
        const float* src = s->samples.data() + p;
        for (std::uint64_t i = 0; i < n; ++i)
            out[i] += src[i];
        p += n;
        s->position.store(p);
        if (p >= size)
            s->done.store(true);
    }

    for (std::size_t i = 0; i < count; ++i)
        out[i] = std::min(1.0f, std::max(-1.0f, out[i]));
}

// ---------------------------------------------------------------------------
// Chimes. All arithmetic is in single precision so the buffers come out the
// same on every build.

namespace {

constexpr float Rate = 44100.0f;
constexpr float TwoPi = 6.2831855f;
constexpr float Pi = 3.1415927f;
constexpr float PiTimes06 = 1.8849558f;
constexpr float PiTimes14 = 4.3982296f;

std::size_t framesOf(const std::vector<float>& buffer)
{
    return buffer.size() / 2;
}

std::int64_t secondsToFrames(float seconds)
{
    const float product = seconds * Rate;
    return static_cast<std::int64_t>(product);
}

} // namespace

void addChimeTone(std::vector<float>& buffer, float startSeconds, float frequency, float peak,
                  float duration)
{
    const std::int64_t count = secondsToFrames(duration);
    const std::int64_t start = secondsToFrames(startSeconds);
    const std::int64_t total = static_cast<std::int64_t>(framesOf(buffer));
    const float releaseFrom = duration - 0.5f;
    for (std::int64_t k = 0; k < count; ++k) {
        const std::int64_t frame = start + k;
        if (frame < 0)
            continue;
        if (frame >= total)
            break;
        const float tau = static_cast<float>(k) / Rate;
        const float p1 = std::sin(TwoPi * tau * (frequency - 1.2f + 0.4f * std::sin(PiTimes06 * tau)));
        const float p2 = std::sin(TwoPi * tau * (frequency + 0.4f * std::sin(Pi * tau)));
        const float p3 = std::sin(TwoPi * tau * (frequency + 1.5f + 0.4f * std::sin(PiTimes14 * tau)));
        float e;
        if (tau < 0.15f)
            e = peak * tau / 0.15f;
        else if (tau > releaseFrom)
            e = peak * std::max(0.0f, 2.0f * (duration - tau));
        else
            e = peak;
        buffer[frame * 2] += 0.45f * e * (0.65f * p1 + 0.5f * p2 + 0.35f * p3);
        buffer[frame * 2 + 1] += 0.45f * e * (0.35f * p1 + 0.5f * p2 + 0.65f * p3);
    }
}

void addChimeNote(std::vector<float>& buffer, float startSeconds, float frequency, float peak)
{
    addChimeTone(buffer, startSeconds, frequency, peak, 2.6f);
}

void addShortChimeNote(std::vector<float>& buffer, float startSeconds, float frequency, float peak)
{
    addChimeTone(buffer, startSeconds, frequency, peak, 2.2f);
}

void addNoiseSwell(std::vector<float>& buffer)
{
    const std::size_t frames = std::min<std::size_t>(176400, framesOf(buffer));
    std::uint32_t x = 0x12345678u;
    auto next = [&x]() {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        return static_cast<float>(static_cast<std::int32_t>(x)) * (1.0f / 2147483648.0f);
    };
    float lowL = 0.0f, bandL = 0.0f, lowR = 0.0f, bandR = 0.0f;
    for (std::size_t i = 0; i < frames; ++i) {
        const float t = static_cast<float>(i) / Rate;
        const float g = (80.0f + 0.25f * 1520.0f * t) / Rate;
        const float f = g > 0.45f ? 1.9753767f : 2.0f * std::sin(Pi * g);
        const float nl = next();
        const float nr = next();
        lowL += f * bandL;
        bandL += f * (nl - lowL - 0.7f * bandL);
        lowR += f * bandR;
        bandR += f * (nr - lowR - 0.7f * bandR);
        float env;
        if (t < 1.2f)
            env = t / 1.2f;
        else if (t > 2.2f)
            env = std::max(0.0f, (4.0f - t) / 1.8f);
        else
            env = 1.0f;
        buffer[i * 2] += 0.1f * env * lowL;
        buffer[i * 2 + 1] += 0.1f * env * lowR;
    }
}

namespace {

void clampAll(std::vector<float>& buffer)
{
    for (float& v : buffer)
        v = std::min(1.0f, std::max(-1.0f, v));
}

} // namespace

std::vector<float> makeStartupChime()
{
    std::vector<float> buffer(static_cast<std::size_t>(secondsToFrames(4.2f)) * 2, 0.0f);
    addNoiseSwell(buffer);
    addChimeTone(buffer, 0.3f, 261.63f, 0.12f, 3.6f);
    addChimeTone(buffer, 0.8f, 311.13f, 0.096f, 3.0f);
    addChimeNote(buffer, 1.3f, 369.99f, 0.078f);
    addShortChimeNote(buffer, 1.7f, 415.3f, 0.054f);
    addChimeTone(buffer, 0.0f, 130.81f, 0.042f, 3.8f);
    clampAll(buffer);
    return buffer;
}

std::vector<float> makeShutdownChime()
{
    std::vector<float> buffer(static_cast<std::size_t>(secondsToFrames(3.2f)) * 2, 0.0f);
    addChimeTone(buffer, 0.0f, 369.99f, 0.13f, 2.8f);
    addChimeNote(buffer, 0.2f, 261.63f, 0.117f);
    addShortChimeNote(buffer, 0.5f, 233.08f, 0.091f);
    addChimeTone(buffer, 0.8f, 185.0f, 0.065f, 1.8f);
    addChimeNote(buffer, 0.3f, 65.41f, 0.052f);
    clampAll(buffer);
    return buffer;
}
