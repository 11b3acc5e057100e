// VIRADO: the playlist, transport rules, end-of-track handling, the mouse
// and the painted window. Plays the real tracks through the dummy audio
// driver.

#include "AppsFixture.h"
#include "apps/MediaPlayerApp.h"
#include "core/KorvelPalette.h"

namespace {

class MediaPlayerTest : public appstest::AppsFixture {
protected:
    std::shared_ptr<MediaPlayerApp> player = MediaPlayerApp::launch(apps(), resources, -1, -1);
};

TEST_F(MediaPlayerTest, LaunchLoadsTheFirstTrackStoppedInTheLowerRightCorner) {
    Window* w = player->window;
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->style.title, "VIRADO");
    EXPECT_EQ(w->rect.x + w->rect.w, 796);
    EXPECT_EQ(w->rect.y + w->rect.h, 568);
    const Rect c = client(w);
    EXPECT_EQ(c.w, 250);
    EXPECT_EQ(c.h, 89);
    ASSERT_EQ(player->playlist.size(), 12u);
    EXPECT_EQ(player->currentTrack, 0);
    EXPECT_EQ(player->audio.title, "trinity_alps");
    EXPECT_GT(player->audio.getDuration(), 0.0f);
    EXPECT_FALSE(player->active());
}

TEST_F(MediaPlayerTest, PreviousAndNextFollowTheRepeatAndActiveRules) {
    const struct {
        int from;
        bool repeat;
        bool playing;
        bool next;
        int to;
        bool playingAfter;
    } cases[] = {
        {0, false, false, false, 0, false},   // previous on the first track reloads it
        {0, true, false, false, 11, false},   // ... or wraps with repeat
        {5, false, false, false, 4, false},   // stopped: always the previous track
        {5, false, true, false, 4, true},
        {11, false, true, true, 11, true},    // next on the last track does nothing
        {11, true, false, true, 0, false},    // wraps with repeat, plays only when active
        {11, true, true, true, 0, true},
        {3, false, true, true, 4, true},
    };
    for (const auto& c : cases) {
        player->repeat = c.repeat;
        player->loadTrack(c.from);
        if (c.playing) player->audio.play();
        if (c.next) player->nextTrack();
        else player->previousTrack();
        EXPECT_EQ(player->currentTrack, c.to) << c.from << (c.next ? " next" : " previous");
        EXPECT_EQ(player->active(), c.playingAfter) << c.from;
        player->audio.stop();
    }
}

TEST_F(MediaPlayerTest, PreviousAfterThreeSecondsRestartsAndNextWhilePausedPlays) {
    player->loadTrack(2);
    player->audio.play();
    player->audio.seek(3.5f);
    player->audio.pause();
    player->previousTrack();
    EXPECT_EQ(player->currentTrack, 2);
    EXPECT_LT(player->audio.getPosition(), 0.5f);
    EXPECT_TRUE(player->audio.paused);  // a paused track stays paused

    player->nextTrack();
    EXPECT_EQ(player->currentTrack, 3);
    EXPECT_TRUE(player->audio.playing);
    EXPECT_FALSE(player->audio.paused);
}

TEST_F(MediaPlayerTest, AnEndedTrackMovesOnRepeatsOrStopsAfterTheLast) {
    player->loadTrack(4);
    player->audio.finished = true;
    player->update();
    EXPECT_EQ(player->currentTrack, 5);
    EXPECT_TRUE(player->audio.playing);
    EXPECT_FALSE(player->audio.finished);

    player->repeat = true;
    player->audio.finished = true;
    player->update();
    EXPECT_EQ(player->currentTrack, 5);

    player->repeat = false;
    player->loadTrack(11);
    player->audio.stop();
    player->audio.finished = true;
    player->update();
    EXPECT_EQ(player->currentTrack, 11);
    EXPECT_FALSE(player->active());
}

TEST_F(MediaPlayerTest, MarqueeScrollsOnlyWhilePlaying) {
    now += 1000;
    player->update();
    EXPECT_EQ(player->marqueeOffset, 0.0f);
    player->audio.play();
    now += 500;
    player->update();
    EXPECT_FLOAT_EQ(player->marqueeOffset, 15.0f);
    player->audio.pause();
    now += 500;
    player->update();
    EXPECT_FLOAT_EQ(player->marqueeOffset, 15.0f);
}

TEST_F(MediaPlayerTest, MouseRunsButtonsOnReleaseAndSeeksOnlyWhenTheBarIsLetGo) {
    Window* w = player->window;
    press(w, 38, 75);  // play
    EXPECT_EQ(player->pressedButton, 1);
    EXPECT_FALSE(player->active());
    release(w, 200, 10);
    EXPECT_TRUE(player->audio.playing);
    EXPECT_EQ(player->pressedButton, -1);

    click(w, 61, 75);  // pause
    EXPECT_TRUE(player->audio.paused);
    click(w, 106, 75);  // next
    EXPECT_EQ(player->currentTrack, 1);

    press(w, 6 + 116, 60);  // the middle of the position bar
    EXPECT_TRUE(player->draggingPosition);
    EXPECT_LT(player->audio.getPosition(), 0.5f);
    wm.onMouseMove(client(w).x + 6 + 58, client(w).y + 60);
    EXPECT_FLOAT_EQ(player->dragPosition, 0.25f);
    EXPECT_LT(player->audio.getPosition(), 0.5f);
    release(w, 6 + 58, 60);
    EXPECT_NEAR(player->audio.getPosition(), player->audio.getDuration() * 0.25f, 0.1f);

    click(w, 170, 75);
    click(w, 220, 75);
    EXPECT_TRUE(player->shuffle);
    EXPECT_TRUE(player->repeat);
}

TEST_F(MediaPlayerTest, SlidersFollowThePointerAndBalanceIsNotSnapped) {
    Window* w = player->window;
    const int lv = font.measureText("VOL");
    const int lb = font.measureText("BAL");
    press(w, lv + 9, 46);
    EXPECT_FLOAT_EQ(player->audio.volume, 0.0f);
    wm.onMouseMove(client(w).x + 122, client(w).y + 46);
    EXPECT_FLOAT_EQ(player->audio.volume, 1.0f);
    release(w, 122, 46);
    EXPECT_FALSE(player->draggingVolume);

    const int quarter = lb + 132 + (108 - lb) / 4;
    press(w, quarter, 46);
    release(w, quarter, 46);
    EXPECT_NEAR(player->audio.pan, -0.5f, 0.02f);
}

TEST_F(MediaPlayerTest, PaintDrawsTheFaceButtonsAndLevelBox) {
    player->pressedButton = 3;
    wm.invalidateAll();
    wm.render(fb);
    const Rect c = client(player->window);
    namespace P = KorvelPalette;
    EXPECT_EQ(px(c.x + 1, c.y + 1), P::Surface);
    EXPECT_EQ(px(c.x + 4, c.y + 22), P::AccentDark);      // level box outline
    EXPECT_EQ(px(c.x + 4, c.y + 67), P::Border);          // button 0 outline
    EXPECT_EQ(px(c.x + 73, c.y + 67), P::Accent);         // held button 3 outline
    EXPECT_EQ(px(c.x + 84, c.y + 76), P::Accent);         // its square symbol
    EXPECT_EQ(px(c.x + 4, c.y + 55), P::AccentDark);      // position bar outline
}

}  // namespace
