#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/AudioEngine.h"
#include "gui/Application.h"

class AppManager;
class Font;
class Framebuffer;
class ResourceManager;
class Window;

// "VIRADO": plays the twelve built-in tracks through one AudioEngine stream
// in a small window drawn entirely here: elapsed time, scrolling title,
// eight level bands, stream info, volume and balance sliders, a position
// bar, six transport buttons and the shuffle and repeat toggles.
class MediaPlayerApp : public Application, public std::enable_shared_from_this<MediaPlayerApp> {
public:
    static constexpr int ClientWidth = 250;
    static constexpr int ClientHeight = 89;

    // Opens a new player; x or y below 0 puts its lower right corner at
    // (796, 568).
    static std::shared_ptr<MediaPlayerApp> launch(AppManager& apps, ResourceManager& resources,
                                                  int x, int y);
    static std::int32_t registerIcon(ResourceManager& resources);

    MediaPlayerApp(std::int32_t iconId, AppManager& apps, ResourceManager& resources);
    ~MediaPlayerApp() override;

    void update() override;
    void onWindowClosed(Window* closedWindow) override;

    void buildPlaylist();
    // Loads track n (its result is not looked at); it is not played.
    void loadTrack(int n);
    void nextTrack();
    void previousTrack();
    // The transport button (0..5) at a client point, or -1.
    static int transportButtonAt(int x, int y);
    // Whether a track is playing or paused.
    bool active() const;

    void paint(Framebuffer& fb);
    void onMouseDown(int x, int y, int button);
    void onMouseUp(int x, int y, int button);
    void onMouseMove(int x, int y);

    void drawTimeDisplay(Framebuffer& fb);
    void drawTitleMarquee(Framebuffer& fb);
    void drawSpectrum(Framebuffer& fb);
    void drawStreamInfo(Framebuffer& fb);
    void drawChannelMode(Framebuffer& fb);
    void drawVolumeSlider(Framebuffer& fb);
    void drawBalanceSlider(Framebuffer& fb);
    void drawPositionBar(Framebuffer& fb);
    void drawTransportButtons(Framebuffer& fb);
    void drawToggles(Framebuffer& fb);

    AppManager* appManager = nullptr;
    ResourceManager* resources = nullptr;
    AudioEngine audio;
    Window* window = nullptr;
    std::vector<std::string> playlist;
    std::int32_t currentTrack = -1;
    float marqueeOffset = 0.0f;
    std::uint32_t lastTick = 0;
    bool draggingVolume = false;
    bool draggingBalance = false;
    bool draggingPosition = false;
    float dragPosition = 0.0f;
    bool shuffle = false;
    bool repeat = false;
    std::int32_t pressedButton = -1;

private:
    Font* font() const;
    int textWidth(const char* text) const;
    int lineHeight() const;
    void text(Framebuffer& fb, int x, int y, const char* s, std::uint32_t colour) const;
    void repaint();
    void runButton(int button);
    void setVolumeFromX(int x);
    void setBalanceFromX(int x);
    void setDragPositionFromX(int x);
};
