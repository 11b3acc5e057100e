#include "core/AudioMixer.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <chrono>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

namespace {

constexpr int Block = AudioMixer::BlockFrames;

std::vector<float> mixBlock(AudioMixer& mixer, int frames = Block)
{
    std::vector<float> out(static_cast<std::size_t>(frames) * 2, 123.0f);
    mixer.mix(out.data(), frames);
    return out;
}

bool allZero(const std::vector<float>& v, std::size_t from = 0, std::size_t to = SIZE_MAX)
{
    to = std::min(to, v.size());
    return std::all_of(v.begin() + from, v.begin() + to, [](float s) { return s == 0.0f; });
}

} // namespace

TEST(AudioMixerTest, SilenceWhenNothingIsRegistered)
{
    AudioMixer mixer;
    EXPECT_TRUE(allZero(mixBlock(mixer)));
}

TEST(AudioMixerTest, StreamsAreSummedInOrderAndRemovedStreamsStopAtOnce)
{
    AudioMixer mixer;
    std::vector<int> calls;
    int a = mixer.addStream([&](float* out, std::int32_t frames) {
        calls.push_back(1);
        for (int i = 0; i < frames; ++i) {
            out[i * 2] = 0.25f;
            out[i * 2 + 1] = -0.5f;
        }
    });
    int b = mixer.addStream([&](float* out, std::int32_t frames) {
        calls.push_back(2);
        // Writes nothing: the mixer hands every fill a zeroed block.
        EXPECT_EQ(out[0], 0.0f);
        EXPECT_EQ(out[frames * 2 - 1], 0.0f);
        out[0] = 0.5f;
    });
    EXPECT_NE(a, b);

    auto out = mixBlock(mixer, 64);
    EXPECT_EQ(calls, (std::vector<int>{1, 2}));
    EXPECT_FLOAT_EQ(out[0], 0.75f);
    EXPECT_FLOAT_EQ(out[1], -0.5f);
    EXPECT_FLOAT_EQ(out[126], 0.25f);

    mixer.removeStream(999); // unknown: nothing changes
    calls.clear();
    mixBlock(mixer, 64);
    EXPECT_EQ(calls, (std::vector<int>{1, 2}));

    mixer.removeStream(a);
    calls.clear();
    out = mixBlock(mixer, 64);
    EXPECT_EQ(calls, (std::vector<int>{2}));
    EXPECT_FLOAT_EQ(out[0], 0.5f);
    EXPECT_TRUE(allZero(out, 1));
}

TEST(AudioMixerTest, SoundsStartTogetherSumAndClamp)
{
    AudioMixer mixer;
    std::vector<float> a(200, 0.7f), b(200, 0.6f);
    a[1] = -0.9f;
    b[1] = -0.8f;
    a[2] = 0.1f;
    b[2] = 0.2f;
    std::uint32_t ia = mixer.playSfx(a);
    std::uint32_t ib = mixer.playSfx(b);
    EXPECT_EQ(mixer.sfxLength(ia), 100u);
    EXPECT_EQ(mixer.sfxPosition(ia), 0u);

    auto out = mixBlock(mixer, 64);
    EXPECT_FLOAT_EQ(out[0], 1.0f);  // 1.3 clamped
    EXPECT_FLOAT_EQ(out[1], -1.0f); // -1.7 clamped
    EXPECT_FLOAT_EQ(out[2], 0.3f);
    EXPECT_EQ(mixer.sfxPosition(ia), 64u);
    EXPECT_EQ(mixer.sfxPosition(ib), 64u);

    // The rest: 36 frames, then silence; both are done.
    out = mixBlock(mixer, 64);
    EXPECT_FLOAT_EQ(out[71], 1.0f);
    EXPECT_TRUE(allZero(out, 72));
    EXPECT_EQ(mixer.sfxPosition(ia), 100u);
    EXPECT_TRUE(allZero(mixBlock(mixer, 64)));
}

TEST(AudioMixerTest, ShortSoundPlaysAtBlockStartAndIsFreedByTheNextPlay)
{
    AudioMixer mixer;
    std::uint32_t first = mixer.playSfx({0.1f, 0.2f, 0.3f, 0.4f});
    auto out = mixBlock(mixer);
    EXPECT_FLOAT_EQ(out[0], 0.1f);
    EXPECT_FLOAT_EQ(out[3], 0.4f);
    EXPECT_TRUE(allZero(out, 4));
    EXPECT_EQ(mixer.sfxPosition(first), 2u);
    EXPECT_EQ(mixer.sfxLength(first), 2u);

    // A sound still playing survives the next play; a finished one does not.
    std::uint32_t longer = mixer.playSfx(std::vector<float>(Block * 4, 0.01f));
    EXPECT_EQ(mixer.sfxLength(first), 0u);
    mixBlock(mixer);
    std::uint32_t third = mixer.playSfx({0.5f, 0.5f});
    EXPECT_EQ(mixer.sfxLength(longer), 2u * Block);
    EXPECT_EQ(mixer.sfxPosition(longer), static_cast<std::uint64_t>(Block));

    out = mixBlock(mixer);
    EXPECT_FLOAT_EQ(out[0], 0.51f);
    EXPECT_FLOAT_EQ(out[2], 0.01f);

    mixer.stopSfx(longer);
    EXPECT_EQ(mixer.sfxLength(longer), 0u);
    EXPECT_EQ(mixer.sfxLength(third), 1u);
    EXPECT_TRUE(allZero(mixBlock(mixer)));
}

TEST(AudioMixerTest, CloseDropsStreamsAndSounds)
{
    AudioMixer mixer;
    mixer.addStream([](float* out, std::int32_t) { out[0] = 1.0f; });
    std::uint32_t s = mixer.playSfx(std::vector<float>(100, 0.5f));
    mixer.close();
    EXPECT_EQ(mixer.sfxLength(s), 0u);
    EXPECT_TRUE(allZero(mixBlock(mixer)));
}

TEST(AudioMixerTest, ChimeLengthsAreComputedInSinglePrecision)
{
    // 4.2 s, 3.2 s, and the tone lengths: 2.6 s, 2.2 s; 1.3 s starts at 57329.
    EXPECT_EQ(makeStartupChime().size(), 185219u * 2);
    EXPECT_EQ(makeShutdownChime().size(), 141120u * 2);

    auto toneFrames = [](float start, float duration) {
        std::vector<float> buf(200000 * 2, 0.0f);
        addChimeTone(buf, start, 440.0f, 0.5f, duration);
        std::size_t first = SIZE_MAX, last = 0;
        for (std::size_t i = 0; i < buf.size() / 2; ++i)
            if (buf[i * 2] != 0.0f || buf[i * 2 + 1] != 0.0f) {
                first = std::min(first, i);
                last = i;
            }
        return std::pair<std::size_t, std::size_t>{first, last};
    };
    // Frame 0 of a tone is silent (zero envelope), so the first written frame
    // is start + 1; the last sounding frame is start + N - 1 at most, and the
    // release only reaches zero at the very end.
    auto [s1, e1] = toneFrames(1.3f, 2.6f);
    EXPECT_EQ(s1, 57329u + 1);
    EXPECT_EQ(e1, 57329u + 114659 - 1);
    auto [s2, e2] = toneFrames(0.0f, 2.2f);
    EXPECT_EQ(s2, 1u);
    EXPECT_EQ(e2, 97020u - 1);

    std::vector<float> a(200000 * 2, 0.0f), b(200000 * 2, 0.0f);
    addChimeNote(a, 0.5f, 300.0f, 0.1f);
    addChimeTone(b, 0.5f, 300.0f, 0.1f, 2.6f);
    EXPECT_EQ(a, b);
    addShortChimeNote(a, 0.7f, 200.0f, 0.1f);
    addChimeTone(b, 0.7f, 200.0f, 0.1f, 2.2f);
    EXPECT_EQ(a, b);
}

TEST(AudioMixerTest, StartupChimeIsInRangeAndOpensWithTheSwellAndLowNote)
{
    auto chime = makeStartupChime();
    float peak = 0.0f;
    for (float v : chime) {
        ASSERT_TRUE(std::isfinite(v));
        peak = std::max(peak, std::fabs(v));
    }
    EXPECT_LE(peak, 1.0f);
    EXPECT_GT(peak, 0.05f);

    // Before 0.3 s only the noise bed and the 130.81 Hz tone sound.
    std::vector<float> expected(chime.size(), 0.0f);
    addNoiseSwell(expected);
    addChimeTone(expected, 0.0f, 130.81f, 0.042f, 3.8f);
    for (std::size_t i = 0; i < 13230 * 2; ++i)
        ASSERT_EQ(chime[i], std::min(1.0f, std::max(-1.0f, expected[i]))) << "sample " << i;
    // From frame 13230 on, the 261.63 Hz tone is added.
    bool differs = false;
    for (std::size_t i = 13231 * 2; i < 13300 * 2 && !differs; ++i)
        differs = chime[i] != expected[i];
    EXPECT_TRUE(differs);

    // The swell is deterministic, fades in from silence and is over by 4 s.
    std::vector<float> swell(185219 * 2, 0.0f);
    addNoiseSwell(swell);
    EXPECT_EQ(swell[0], 0.0f);
    EXPECT_TRUE(allZero(swell, 176400 * 2));
    float early = 0.0f, middle = 0.0f;
    for (std::size_t i = 0; i < 4410 * 2; ++i)
        early = std::max(early, std::fabs(swell[i]));
    for (std::size_t i = 80000 * 2; i < 84410 * 2; ++i)
        middle = std::max(middle, std::fabs(swell[i]));
    EXPECT_GT(middle, early);
}

TEST(AudioMixerTest, ShutdownChimeIsInRangeAndToneStopsAtBufferEnd)
{
    auto chime = makeShutdownChime();
    for (float v : chime)
        ASSERT_TRUE(v >= -1.0f && v <= 1.0f);
    EXPECT_NE(chime[1000 * 2], 0.0f);

    // A tone starting at 3.0 s would run to 5.6 s: it is cut at the end.
    std::vector<float> buf(141120 * 2, 0.0f);
    addChimeNote(buf, 3.0f, 261.63f, 0.117f);
    EXPECT_EQ(buf.size(), 141120u * 2);
    EXPECT_TRUE(allZero(buf, 0, 132300 * 2 + 2));
    EXPECT_NE(buf[141119 * 2], 0.0f);
}

// The one test that goes through a real SDL device (the dummy driver in tests).
TEST(AudioMixerTest, PlaysThroughTheSdlDevice)
{
    // Never a real sound card from a test, whatever the environment says.
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0) << SDL_GetError();
    AudioMixer mixer;
    ASSERT_TRUE(mixer.open());
    EXPECT_TRUE(mixer.open()); // a second open is harmless
    EXPECT_TRUE(mixer.isOpen());

    std::atomic<int> blocks{0};
    std::atomic<int> frameCount{0};
    mixer.addStream([&](float*, std::int32_t frames) {
        frameCount = frames;
        ++blocks;
    });
    std::uint32_t id = mixer.playSfx(std::vector<float>(Block * 2 * 3, 0.1f));
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (mixer.sfxPosition(id) < mixer.sfxLength(id) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(mixer.sfxPosition(id), static_cast<std::uint64_t>(Block * 3));
    EXPECT_GE(blocks.load(), 3);
    EXPECT_EQ(frameCount.load(), Block);

    mixer.close();
    EXPECT_FALSE(mixer.isOpen());
    int after = blocks.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(blocks.load(), after);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// A process that exits without close() destroys the mixer while its device
// plays: the audio thread must be stopped before the streams are freed.
TEST(AudioMixerTest, DestroyedWhileOpenStopsTheDeviceFirst)
{
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0) << SDL_GetError();
    auto blocks = std::make_shared<std::atomic<int>>(0);
    {
        AudioMixer mixer;
        ASSERT_TRUE(mixer.open());
        mixer.addStream([blocks](float*, std::int32_t) { ++*blocks; });
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (blocks->load() < 2 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_GE(blocks->load(), 2);
    }
    const int after = blocks->load();
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_EQ(blocks->load(), after);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

TEST(AudioMixerTest, OpenFailsWithoutAudioSubsystem)
{
    AudioMixer mixer;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(mixer.open());
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.rfind("AudioMixer: SDL_OpenAudioDevice failed: ", 0), 0u) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1);
    EXPECT_FALSE(mixer.isOpen());
    // Sounds can still be registered; nothing is heard.
    EXPECT_NE(mixer.playSfx({0.1f, 0.1f}), 0u);
}
