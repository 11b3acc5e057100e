// A frame of every webcam scene rendered for real (offscreen GL) into one
// picture to look at: build/test/webcam_sheet.png (the six built-in scenes,
// then the three scene files when they have been generated).

#include <stb/stb_image_write.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/GLTestContext.h"
#include "support/TestPaths.h"
#include "state/GameClock.h"
#include "webcam/RenderScheduler.h"
#include "webcam/SceneLoader.h"
#include "webcam/SceneRenderer.h"
#include "webcam/WebcamScenes.h"

namespace {

class WebcamSheet : public GLTestContext {};

TEST_F(WebcamSheet, EveryScene)
{
    GameClock clock;
    SceneRenderer r(clock);
    setupWebcamScenes(r, nullptr);
    ASSERT_TRUE(r.initialised);
    SceneLoader loader;
    for (const char* path : {"assets/webcam/portal_test.wcscene", "assets/webcam/earth.wcscene",
                             "assets/webcam/landing.wcscene"}) {
        SceneData scene;
        if (loader.load(path, scene)) {
            loader.loadTextures(scene);
            loader.loadSkybox(scene);
            r.addScene(scene);
        }
    }
    r.ssaaFactor = 1;   // the look is the same at 4, at a fraction of the time
    for (std::size_t i = 0; i < r.scenes.size(); ++i) {
        r.scheduler->renderSceneNow(static_cast<int>(i));
        // Every scene shows something: at least a tenth of its pixels lit.
        const auto& frame = r.frames[i];
        const auto lit = std::count_if(frame.begin(), frame.end(), [](std::uint32_t p) {
            return ((p & 0xff) + ((p >> 8) & 0xff) + ((p >> 16) & 0xff)) > 60;
        });
        EXPECT_GT(lit, static_cast<long>(frame.size() / 10)) << r.scenes[i].name;
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    const int cols = 4, cellW = 480, cellH = 360;
    const int rows = 3;
    std::vector<std::uint32_t> sheet(static_cast<std::size_t>(cols * cellW) * rows * cellH, 0xff404040u);
    for (std::size_t i = 0; i < r.scenes.size() && i < 12; ++i) {
        const auto& frame = r.frames[i];
        const int w = r.scenes[i].width, h = r.scenes[i].height;
        const int ox = static_cast<int>(i % cols) * cellW, oy = static_cast<int>(i / cols) * cellH;
        for (int y = 0; y < h && y < cellH; ++y)
            for (int x = 0; x < w && x < cellW; ++x)
                sheet[static_cast<std::size_t>(oy + y) * cols * cellW + ox + x] =
                    frame[static_cast<std::size_t>(y) * w + x];
    }
    const std::string path = testpaths::buildDir() + "webcam_sheet.png";
    ASSERT_TRUE(stbi_write_png(path.c_str(), cols * cellW, rows * cellH, 4, sheet.data(), cols * cellW * 4));
}

}  // namespace
