// A frame of every webcam scene rendered for real (offscreen GL) into one
// picture to look at: build/test/webcam_sheet.png.

#include <stb/stb_image_write.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/GLTestContext.h"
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
    for (const char* path : {"assets/webcam/portal_test.wcscene", "assets/webcam/earth.wcscene"}) {
        SceneData scene;
        if (loader.load(path, scene)) {
            loader.loadTextures(scene);
            loader.loadSkybox(scene);
            r.addScene(scene);
        }
    }
    r.ssaaFactor = 1;
    r.profiling = std::getenv("VH_PROFILE") != nullptr;
    if (std::getenv("VH_TWICE"))
        for (std::size_t i = 0; i < r.scenes.size(); ++i) r.scheduler->renderSceneNow(static_cast<int>(i));
    const std::uint64_t t0 = SDL_GetTicks64();
    for (std::size_t i = 0; i < r.scenes.size(); ++i) r.scheduler->renderSceneNow(static_cast<int>(i));
    glFinish();
    std::fprintf(stderr, "rendered %zu scenes in %llu ms\n", r.scenes.size(),
                 static_cast<unsigned long long>(SDL_GetTicks64() - t0));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    const int cols = 4, cellW = 480, cellH = 360;
    const int rows = 2;
    std::vector<std::uint32_t> sheet(static_cast<std::size_t>(cols * cellW) * rows * cellH, 0xff404040u);
    for (std::size_t i = 0; i < r.scenes.size() && i < 8; ++i) {
        const auto& frame = r.frames[i];
        const int w = r.scenes[i].width, h = r.scenes[i].height;
        const int ox = static_cast<int>(i % cols) * cellW, oy = static_cast<int>(i / cols) * cellH;
        for (int y = 0; y < h && y < cellH; ++y)
            for (int x = 0; x < w && x < cellW; ++x)
                sheet[static_cast<std::size_t>(oy + y) * cols * cellW + ox + x] =
                    frame[static_cast<std::size_t>(y) * w + x];
    }
    const char* dir = std::getenv("VH_BUILD_DIR");
    const std::string path = std::string(dir ? dir : ".") + "/webcam_sheet.png";
    ASSERT_TRUE(stbi_write_png(path.c_str(), cols * cellW, rows * cellH, 4, sheet.data(), cols * cellW * 4));
}

}  // namespace
