/*
 * A fixed-size player window, drawn by hand, that plays a built-in list of music files through the
 * audio member. Mouse presses pick a control by fixed client coordinates: the transport buttons
 * act on release, the volume, balance and position bars follow the mouse while it is held, and the
 * shuffle and repeat boxes toggle at once. update() runs every tick to scroll the title and to
 * move on to the next track when the audio engine reports that a track has finished. The hit areas
 * in the input handlers and the shapes in the draw methods use the same numbers, so changing one
 * requires changing the other.
 */
#include "apps/MediaPlayerApp.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "apps/IconCanvas.h"
#include "core/Font.h"
#include "core/Framebuffer.h"
#include "core/KorvelPalette.h"
#include "core/ResourceManager.h"
#include "gui/Theme.h"
#include "core/WeakRef.h"
#include "gui/AppManager.h"
#include "gui/TickSource.h"
#include "gui/Window.h"

namespace P = KorvelPalette;

namespace {

// Cached icon id, -1 until registerIcon first runs.
std::int32_t playerIconId = -1;

// The playlist in playing order; buildPlaylist copies it, and a track number is an index into it.
const char* const trackPaths[] = {
    "assets/music/trinity_alps.ogg",     "assets/music/juliette.ogg",
    "assets/music/memory_wind.ogg",      "assets/music/submerging_blue-black.ogg",
    "assets/music/pink_gradient.ogg",    "assets/music/loam.ogg",
    "assets/music/satellite_bloom.ogg",  "assets/music/swale.ogg",
    "assets/music/loll.ogg",             "assets/music/submerging_green.ogg",
    "assets/music/three_colors.ogg",     "assets/music/undersea_garden.ogg",
};

struct ButtonBox {
    int x, y, w, h;
};
// Transport buttons from left to right (previous, play, pause, stop, next, and the one that
// restarts from the first track), all covering rows 67 to 84 and touching each other.
constexpr ButtonBox transportBoxes[6] = {
    {4, 67, 23, 18}, {27, 67, 23, 18}, {50, 67, 23, 18},
    {73, 67, 23, 18}, {96, 67, 22, 18}, {118, 67, 22, 18},
};

// A filled rectangle with a one-pixel outline, inclusive corners.
void box(Framebuffer& fb, int x0, int y0, int x1, int y1, Pixel fill, Pixel outline)
{
    // Both corners are inclusive, so box(fb, 4, 4, 9, 19, ...) covers 6x16 pixels.
    fb.fillRect(x0, y0, x1, y1, fill);
    fb.drawHLine(x0, x1, y0, outline);
    fb.drawHLine(x0, x1, y1, outline);
    fb.drawVLine(x0, y0, y1, outline);
    fb.drawVLine(x1, y0, y1, outline);
}

} // namespace

std::int32_t MediaPlayerApp::registerIcon(ResourceManager& resources)
{
    if (playerIconId >= 0)
        return playerIconId;
    IconCanvas icon(16, 16);
    for (int r = 3; r <= 12; ++r)
        icon.hline(5, std::min(r + 2, 12), r, P::Accent);
    icon.vline(11, 3, 12, P::Accent);
    // Registers a small bitmap only; -1 stands in the large-icon slot.
    playerIconId = resources.addIcon(icon.addTo(resources), -1);
    return playerIconId;
}

MediaPlayerApp::MediaPlayerApp(std::int32_t icon, AppManager& apps, ResourceManager& res)
    : Application(icon), appManager(&apps), resources(&res), lastTick(TickSource::now())
{
    audio.init();
}

// The audio engine is initialised and unloaded with the app's lifetime.
MediaPlayerApp::~MediaPlayerApp() { audio.unload(); }

std::shared_ptr<MediaPlayerApp> MediaPlayerApp::launch(AppManager& apps, ResourceManager& resources,
                                                       int x, int y)
{
    const std::int32_t icon = registerIcon(resources);
    auto app = std::make_shared<MediaPlayerApp>(icon, apps, resources);
    apps.start(app);
    app->buildPlaylist();
    WindowStyle style;
    style.title = "VIRADO";
    style.iconId = icon;
    style.minimizeButton = true;
    style.resizable = false;
    style.closeButton = true;
    // Without a theme no window is created, but the app is still started.
    if (Theme* theme = app->theme()) {
        const Rect outer = theme->frameRectForClient(ClientWidth, ClientHeight, style, 0, 0);
        // A negative x or y puts the frame's right or bottom edge at 796 or 568.
        app->window = app->createWindow(x < 0 ? 796 - outer.w : x, y < 0 ? 568 - outer.h : y,
                                        outer.w, outer.h);
    }
    if (Window* w = app->window) {
        w->style = style;
        const std::weak_ptr<MediaPlayerApp> self = app;
        w->onDraw = weakCallback(self, [](MediaPlayerApp& a, Framebuffer& fb, Rect) { a.paint(fb); });
        w->onMouseDown = weakCallback(self, [](MediaPlayerApp& a, int mx, int my, int b) {
            a.onMouseDown(mx, my, b);
        });
        w->onMouseUp = weakCallback(self, [](MediaPlayerApp& a, int mx, int my, int b) {
            a.onMouseUp(mx, my, b);
        });
        w->onMouseMove = weakCallback(self, [](MediaPlayerApp& a, int mx, int my) { a.onMouseMove(mx, my); });
    }
    // The first track is loaded but not played.
    if (!app->playlist.empty())
        app->loadTrack(0);
    return app;
}

void MediaPlayerApp::onWindowClosed(Window* closedWindow)
{
    if (closedWindow == window)
        window = nullptr;
    Application::onWindowClosed(closedWindow);
}

void MediaPlayerApp::buildPlaylist()
{
    playlist.assign(std::begin(trackPaths), std::end(trackPaths));
}

// True while a track is loaded into play or pause, which decides whether a track change keeps
// playing.
bool MediaPlayerApp::active() const { return audio.playing || audio.paused; }

void MediaPlayerApp::repaint()
{
    if (window)
        window->invalidate();
}

void MediaPlayerApp::loadTrack(int n)
{
    // An out-of-range index leaves everything unchanged; a load never starts playback by itself.
    if (n < 0 || n >= static_cast<int>(playlist.size()))
        return;
    currentTrack = n;
    marqueeOffset = 0.0f;
    audio.load(playlist[n]);
    repaint();
}

void MediaPlayerApp::nextTrack()
{
    const bool wasActive = active();
    const int n = currentTrack + 1;
    // At the last track without repeat nothing happens; with repeat it wraps to track 0.
    if (n >= static_cast<int>(playlist.size())) {
        if (!repeat)
            return;
        loadTrack(0);
    } else {
        loadTrack(n);
    }
    // Playback resumes when something was playing or paused before the change.
    if (wasActive)
        audio.play();
}

void MediaPlayerApp::previousTrack()
{
    const bool wasActive = active();
    // More than three seconds into a playing or paused track, the first press only rewinds it.
    if (wasActive && audio.getPosition() > 3.0f) {
        audio.seek(0.0f);
        repaint();
        return;
    }
    const int n = currentTrack - 1;
    if (n < 0)
        loadTrack(repeat ? static_cast<int>(playlist.size()) - 1 : 0);
    else
        loadTrack(n);
    if (wasActive)
        audio.play();
}

void MediaPlayerApp::update()
{
    const std::uint32_t now = TickSource::now();
    const std::uint32_t previous = lastTick;
    // lastTick advances even while closed, so reopening causes no scroll jump.
    lastTick = now;
    if (closed)
        return;
    if (audio.playing && !audio.paused) {
        // The title scrolls 30 pixels a second; for example 100 ms between ticks moves it 3
        // pixels.
        marqueeOffset += static_cast<float>(now - previous) / 1000.0f * 30.0f;
        repaint();
    }
    if (currentTrack < 0)
        return;
    // exchange consumes the engine's finished flag, so each finished track is handled once.
    if (!audio.finished.exchange(false) || playlist.empty())
        return;
    // With repeat the same track plays again; without it the next one plays, and after the last
    // track playback stops.
    if (repeat) {
        loadTrack(currentTrack);
        audio.play();
    } else if (currentTrack + 1 < static_cast<int>(playlist.size())) {
        loadTrack(currentTrack + 1);
        audio.play();
    }
}

// ---------------------------------------------------------------------------
// Input

int MediaPlayerApp::transportButtonAt(int x, int y)
{
    // Rows 67 to 84 match the boxes' 18-pixel height; each box is half-open on the right, so
    // neighbours share no column.
    if (y < 67 || y > 84)
        return -1;
    for (int i = 0; i < 6; ++i)
        if (x >= transportBoxes[i].x && x < transportBoxes[i].x + transportBoxes[i].w)
            return i;
    return -1;
}

void MediaPlayerApp::setVolumeFromX(int x)
{
    const int lv = textWidth("VOL");
    // The track starts at lv + 9 and spans 108 - lv pixels; for example with lv 20, x 29 gives 0,
    // x 73 gives 0.5 and x 117 gives 1.
    audio.setVolume(std::clamp(static_cast<float>(x - lv - 9) / static_cast<float>(108 - lv), 0.0f, 1.0f));
}

void MediaPlayerApp::setBalanceFromX(int x)
{
    const int lb = textWidth("BAL");
    // Example with lb 20: x 152 gives -1 (left), x 196 gives 0 and x 240 gives 1 (right).
    audio.setPan(std::clamp(static_cast<float>(x - lb - 132) / static_cast<float>(108 - lb) * 2.0f - 1.0f,
                            -1.0f, 1.0f));
}

void MediaPlayerApp::setDragPositionFromX(int x)
{
    // The bar's 232 pixels start at x 6; the fraction is applied by seeking only when the mouse is
    // released.
    dragPosition = std::clamp(static_cast<float>(x - 6) / 232.0f, 0.0f, 1.0f);
}

void MediaPlayerApp::onMouseDown(int x, int y, int button)
{
    // Only button 1 reacts; the checks run in order: transport, volume, balance, position bar,
    // toggles.
    if (button != 1)
        return;
    const int b = transportButtonAt(x, y);
    if (b >= 0) {
        pressedButton = b;
        repaint();
        return;
    }
    const int lv = textWidth("VOL");
    if (y >= 40 && y <= 52 && x >= lv + 7 && x <= 122) {
        draggingVolume = true;
        setVolumeFromX(x);
        repaint();
        return;
    }
    const int lb = textWidth("BAL");
    if (x >= lb + 130 && x <= 245) {
        // Inside the balance column, a press above its box ends the handling there.
        if (y < 40)
            return;
        if (y <= 52) {
            draggingBalance = true;
            setBalanceFromX(x);
            repaint();
            return;
        }
    }
    if (x >= 4 && x <= 245 && y >= 55 && y <= 64) {
        draggingPosition = true;
        setDragPositionFromX(x);
        repaint();
        return;
    }
    if (y >= 67 && y <= 84) {
        // These ranges match the SHUF and REP boxes drawn by drawToggles.
        if (x >= 166 && x <= 211) {
            shuffle = !shuffle;
            repaint();
        } else if (x >= 214 && x <= 245) {
            repeat = !repeat;
            repaint();
        }
    }
}

// Only the active drag follows the pointer, and only its x matters.
void MediaPlayerApp::onMouseMove(int x, int)
{
    if (draggingVolume)
        setVolumeFromX(x);
    else if (draggingBalance)
        setBalanceFromX(x);
    else if (draggingPosition)
        setDragPositionFromX(x);
    else
        return;
    repaint();
}

void MediaPlayerApp::runButton(int button)
{
    // The button indices follow transportBoxes; the track buttons do nothing when the playlist is
    // empty.
    switch (button) {
    case 0:
        if (!playlist.empty())
            previousTrack();
        break;
    case 1: audio.play(); break;
    case 2: audio.pause(); break;
    case 3: audio.stop(); break;
    case 4:
        if (!playlist.empty())
            nextTrack();
        break;
    case 5:
        if (!playlist.empty()) {
            loadTrack(0);
            audio.play();
        }
        break;
    default: break;
    }
}

void MediaPlayerApp::onMouseUp(int, int, int)
{
    // The held button runs on release wherever the pointer is, since the release coordinates are
    // ignored.
    if (pressedButton >= 0) {
        const int b = pressedButton;
        runButton(b);
        pressedButton = -1;
        repaint();
    }
    if (draggingPosition) {
        // The seek happens only now; while dragging, the bar showed dragPosition.
        audio.seek(dragPosition * audio.getDuration());
        draggingPosition = false;
        repaint();
    }
    draggingVolume = false;
    draggingBalance = false;
}

// ---------------------------------------------------------------------------
// Painting

Font* MediaPlayerApp::font() const
{
    if (!resources)
        return nullptr;
    // The extra font is preferred; with no resources every text width and line height is 0 and no
    // text is drawn.
    return resources->extraFont ? resources->extraFont : resources->regularFont;
}

int MediaPlayerApp::textWidth(const char* s) const
{
    Font* f = font();
    return f ? f->measureText(s) : 0;
}

int MediaPlayerApp::lineHeight() const
{
    Font* f = font();
    return f ? f->ascent - f->descent : 0;
}

void MediaPlayerApp::text(Framebuffer& fb, int x, int y, const char* s, std::uint32_t colour) const
{
    if (Font* f = font())
        f->drawText(fb, x, y, s, colour);
}

void MediaPlayerApp::paint(Framebuffer& fb)
{
    // The whole client area is cleared first, and every part is then drawn at fixed client
    // coordinates.
    fb.fillRect(0, 0, ClientWidth - 1, ClientHeight - 1, P::Surface);
    drawTimeDisplay(fb);
    drawTitleMarquee(fb);
    drawSpectrum(fb);
    drawStreamInfo(fb);
    drawChannelMode(fb);
    drawVolumeSlider(fb);
    drawBalanceSlider(fb);
    drawPositionBar(fb);
    drawTransportButtons(fb);
    drawToggles(fb);
}

void MediaPlayerApp::drawTimeDisplay(Framebuffer& fb)
{
    const int t = textWidth("00:00");
    box(fb, 4, 4, t + 9, 19, P::Background, P::AccentDark);
    const int s = static_cast<int>(audio.getPosition());
    char buf[32];
    // Example: 125 s shows "02:05"; beyond 5999 s the minutes show 99.
    std::snprintf(buf, sizeof buf, "%02d:%02d", s > 5999 ? 99 : s / 60, s % 60);
    text(fb, 7, 4 + (16 - lineHeight()) / 2, buf, P::Accent);
}

void MediaPlayerApp::drawTitleMarquee(Framebuffer& fb)
{
    const int t = textWidth("00:00");
    box(fb, t + 12, 4, 245, 19, P::Background, P::AccentDark);
    std::string title;
    if (currentTrack < 0) {
        title = "VIRADO";
    } else {
        const float duration = audio.getDuration();
        char head[32];
        char tail[48];
        // The title reads "N. title (m:ss)", followed by a spacer, so repeated copies stay apart.
        std::snprintf(head, sizeof head, "%d. ", currentTrack + 1);
        std::snprintf(tail, sizeof tail, " (%d:%02d)", static_cast<int>(duration / 60.0f),
                      static_cast<int>(duration) % 60);
        title = head + audio.title + tail;
    }
    title += "   ///   ";
    int w = textWidth(title.c_str());
    // A zero width is raised to 1 so that fmod and the loop step never use zero.
    if (w <= 0)
        w = 1;
    fb.pushRegion(t + 13, 5, 232 - t, 14);
    const int y = (14 - lineHeight()) / 2;
    // Copies are drawn w apart, starting at minus the offset modulo w; for example w 200 and
    // offset 450 start at -50, then 150, so the scroll wraps without a gap. pushRegion clips them
    // to the box.
    const int start = -static_cast<int>(std::fmod(marqueeOffset, static_cast<float>(w)));
    for (int x = start; x < 234 - t; x += w)
        text(fb, x, y, title.c_str(), P::Text);
    fb.popRegion();
}

void MediaPlayerApp::drawSpectrum(Framebuffer& fb)
{
    box(fb, 4, 22, 79, 37, P::Background, P::AccentDark);
    float bands[AudioEngine::BandCount] = {};
    audio.getBands(bands, AudioEngine::BandCount);
    for (int k = 0; k < AudioEngine::BandCount; ++k) {
        // Each band is a column 8 wide at a 9-pixel pitch from x 5, up to 13 rows high, growing up
        // from row 36.
        const int h = std::min(static_cast<int>(bands[k] * 13.0f), 13);
        for (int i = 0; i < h; ++i) {
            const float t = static_cast<float>(i) / 13.0f;
            const std::uint32_t r = static_cast<std::uint32_t>(96.0f + 48.0f * t);
            const std::uint32_t g = static_cast<std::uint32_t>(72.0f + 40.0f * t);
            const std::uint32_t b = static_cast<std::uint32_t>(144.0f + 72.0f * t);
            // The colour brightens with the row and is packed as blue << 16 | green << 8 | red
            // under a full top byte.
            fb.drawHLine(5 + 9 * k, 12 + 9 * k, 36 - i, 0xff000000u | (b << 16) | (g << 8) | r);
        }
    }
}

void MediaPlayerApp::drawStreamInfo(Framebuffer& fb)
{
    char rate[32];
    char khz[32];
    std::snprintf(rate, sizeof rate, "%dkbps", static_cast<int>(audio.getBitrate()));
    // Integer division, so 44100 Hz shows as "44kHz".
    std::snprintf(khz, sizeof khz, "%dkHz", static_cast<int>(audio.sampleRate / 1000));
    text(fb, 84, 24, rate, P::AccentMuted);
    text(fb, 84 + textWidth(rate) + 6, 24, khz, P::AccentMuted);
}

void MediaPlayerApp::drawChannelMode(Framebuffer& fb)
{
    const int st = textWidth("ST");
    const int mono = textWidth("MONO");
    Pixel stColour = P::DisabledText;
    Pixel monoColour = P::DisabledText;
    // Both labels stay dim unless a track is playing or paused; then ST lights for more than one
    // channel and MONO otherwise.
    if (active()) {
        if (audio.channels > 1)
            stColour = P::Accent;
        else
            monoColour = P::Accent;
    }
    text(fb, 246 - st, 24, "ST", stColour);
    text(fb, 242 - st - mono, 24, "MONO", monoColour);
}

void MediaPlayerApp::drawVolumeSlider(Framebuffer& fb)
{
    text(fb, 4, 40 + (13 - lineHeight()) / 2, "VOL", P::AccentMuted);
    const int lv = textWidth("VOL");
    box(fb, lv + 7, 40, 122, 52, P::Field, P::AccentDark);
    // The fill width uses the same 108 - lv span as setVolumeFromX, so the 4-pixel knob sits where
    // a click sets it.
    const int f = static_cast<int>(static_cast<float>(108 - lv) * audio.volume.load());
    if (f > 0)
        fb.fillRect(lv + 9, 42, lv + 8 + f, 50, P::AccentDark);
    fb.fillRect(lv + 9 + f, 41, lv + 12 + f, 51, draggingVolume ? P::Accent : P::Border);
}

void MediaPlayerApp::drawBalanceSlider(Framebuffer& fb)
{
    text(fb, 127, 40 + (13 - lineHeight()) / 2, "BAL", P::AccentMuted);
    const int lb = textWidth("BAL");
    box(fb, lb + 130, 40, 245, 52, P::Field, P::AccentDark);
    fb.drawVLine(lb + 130 + (116 - lb) / 2, 42, 50, P::DisabledText);
    // The knob's x maps pan -1..1 onto the 108 - lb span that setBalanceFromX reads.
    const int x = lb + 132 + static_cast<int>((1.0f + audio.pan.load()) * 0.5f * static_cast<float>(108 - lb));
    fb.fillRect(x, 41, x + 3, 51, draggingBalance ? P::Accent : P::Border);
}

void MediaPlayerApp::drawPositionBar(Framebuffer& fb)
{
    box(fb, 4, 55, 245, 64, P::Field, P::AccentDark);
    float p = 0.0f;
    if (draggingPosition) {
        p = dragPosition;
    } else {
        const float duration = audio.getDuration();
        // With a zero duration the bar stays empty instead of dividing by zero.
        if (duration > 0.0f)
            p = audio.getPosition() / duration;
    }
    p = std::clamp(p, 0.0f, 1.0f);
    // The fill, the 6-pixel knob and its centre line all move with h, which ranges from 0 to 232.
    const int h = static_cast<int>(p * 232.0f);
    if (h > 0)
        fb.fillRect(6, 57, h + 5, 62, P::AccentDark);
    fb.fillRect(h + 6, 56, h + 11, 63, draggingPosition ? P::Accent : P::Border);
    fb.drawVLine(h + 9, 57, 62, P::Text);
}

void MediaPlayerApp::drawTransportButtons(Framebuffer& fb)
{
    for (int b = 0; b < 6; ++b) {
        const ButtonBox& r = transportBoxes[b];
        const bool held = pressedButton == b;
        // A held button is drawn with its colours inverted until the mouse is released.
        box(fb, r.x, r.y, r.x + r.w - 1, r.y + r.h - 1, held ? P::AccentDark : P::Surface,
            held ? P::Accent : P::Border);
        const Pixel c = held ? P::Accent : P::Text;
        const int cx = r.x + r.w / 2;
        const int cy = r.y + 9;
        switch (b) {
        case 0:
            fb.drawVLine(cx - 4, cy - 3, cy + 3, c);
            for (int i = -3; i <= 3; ++i)
                fb.drawHLine(cx - 2 + std::abs(i), cx + 1, cy + i, c);
            break;
        case 1:
            for (int i = -4; i <= 4; ++i)
                fb.drawHLine(cx - 2, cx + 2 - std::abs(i), cy + i, c);
            break;
        case 2:
            fb.fillRect(cx - 3, cy - 3, cx - 2, cy + 3, c);
            fb.fillRect(cx + 1, cy - 3, cx + 2, cy + 3, c);
            break;
        case 3:
            fb.fillRect(cx - 3, cy - 3, cx + 3, cy + 3, c);
            break;
        case 4:
            for (int i = -3; i <= 3; ++i)
                fb.drawHLine(cx - 2, cx + 1 - std::abs(i), cy + i, c);
            fb.drawVLine(cx + 3, cy - 3, cy + 3, c);
            break;
        default:
            for (int j = 0; j <= 3; ++j)
                fb.drawHLine(cx - j, cx + j, cy - 1 - j, c);
            fb.drawHLine(cx - 4, cx + 4, cy + 2, c);
            fb.drawHLine(cx - 4, cx + 4, cy + 3, c);
            break;
        }
    }
}

void MediaPlayerApp::drawToggles(Framebuffer& fb)
{
    const struct {
        const char* label;
        int left, right, width;
        bool on;
    } toggles[2] = {{"SHUF", 166, 211, 46, shuffle}, {"REP", 214, 245, 32, repeat}};
    const int y = 67 + (18 - lineHeight()) / 2;
    for (const auto& t : toggles) {
        box(fb, t.left, 67, t.right, 84, t.on ? P::AccentDark : P::Surface, t.on ? P::Accent : P::Border);
        text(fb, t.left + (t.width - textWidth(t.label)) / 2, y, t.label, t.on ? P::Accent : P::AccentMuted);
    }
}
