#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

// The program's one audio output. Everything that sounds is summed here on the
// audio thread: streams (callbacks that fill a block, one per AudioEngine) and
// one-shot sounds (prepared sample buffers that play once).
//
// Format everywhere: 44100 Hz, two channels, 32-bit float samples in -1..1,
// interleaved left then right.
//
// Threads: mix() runs on the audio thread and holds the mixer lock for the
// whole block, including the stream fills; a fill may take its own lock inside
// it (mixer first, then the stream's owner). Every other operation runs on the
// main thread, which must never wait for the mixer lock while holding the lock
// of an engine whose stream is registered.
class AudioMixer {
public:
    static constexpr int SampleRate = 44100;
    static constexpr int Channels = 2;
    static constexpr int BlockFrames = 2048;

    using FillFunction = std::function<void(float* out, std::int32_t frames)>;

    struct Stream {
        std::int32_t id = 0;
        // Writes `frames` interleaved stereo frames; called on the audio thread.
        FillFunction fill;
    };

    struct Sfx {
        std::uint32_t id = 0;
        std::vector<float> samples;            // interleaved stereo
        std::atomic<std::uint64_t> position{0}; // index of the next float to play
        std::atomic<bool> done{false};
    };

    // The single mixer of the process, created on first use: close() it
    // before SDL quits. Destroyed still open (the process left without
    // close()), it stops its device first.
    static AudioMixer& instance();

    // A mixer of one's own (tests, benchmarks) drives mix() directly.
    AudioMixer();
    ~AudioMixer();
    AudioMixer(const AudioMixer&) = delete;
    AudioMixer& operator=(const AudioMixer&) = delete;

    // Opens and starts the default playback device; true when already open.
    // On failure writes one diagnostic line and returns false; a later call
    // tries again. The SDL audio subsystem must be initialised.
    bool open();
    // Stops and closes the device, then drops every stream and sound.
    void close();
    bool isOpen() const { return opened; }

    std::int32_t addStream(FillFunction fill);
    // Once this returns, the audio thread will not call that stream again.
    // An unknown id is no error.
    void removeStream(std::int32_t id);

    // Starts a one-shot sound on the next block. Sounds that have finished
    // playing are dropped here, so their buffers do not pile up.
    std::uint32_t playSfx(std::vector<float> samples);
    // Frames played so far, 0 for an unknown sound.
    std::uint64_t sfxPosition(std::uint32_t id);
    // Length in frames, 0 for an unknown sound.
    std::uint64_t sfxLength(std::uint32_t id);
    void stopSfx(std::uint32_t id);

    // SDL's callback: `len` bytes of float stereo frames.
    static void audioCallback(void* userdata, std::uint8_t* stream, int len);
    // Sums every stream and sound into `frames` stereo frames of `out`
    // (which it overwrites), clamped to -1..1.
    void mix(float* out, std::int32_t frames);

private:
    std::uint32_t deviceId = 0;
    bool opened = false;
    std::mutex mutex;
    std::vector<Stream> streams;
    std::int32_t nextStreamId = 1;
    std::vector<std::unique_ptr<Sfx>> sfx;
    std::uint32_t nextSfxId = 1;
    std::vector<float> scratch;
};

// The two chimes of the system, synthesised rather than loaded: 44100 Hz
// interleaved stereo buffers for AudioMixer::playSfx.
std::vector<float> makeStartupChime();
std::vector<float> makeShutdownChime();

// One chord tone of `duration` seconds starting at `startSeconds`: three
// slightly detuned partials with slow vibrato, panned left, centre and right,
// with a 0.15 s attack and a 0.5 s release. Frames past the end of the buffer
// are not written.
void addChimeTone(std::vector<float>& buffer, float startSeconds, float frequency, float peak,
                  float duration);
// A 2.6 s tone.
void addChimeNote(std::vector<float>& buffer, float startSeconds, float frequency, float peak);
// A 2.2 s tone.
void addShortChimeNote(std::vector<float>& buffer, float startSeconds, float frequency, float peak);
// The start-up chime's bed: 4 s of filtered noise whose cut-off rises from
// 80 Hz to 1600 Hz, swelling in and fading out.
void addNoiseSwell(std::vector<float>& buffer);
