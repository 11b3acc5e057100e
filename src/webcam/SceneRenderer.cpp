#include "webcam/SceneRenderer.h"

SceneRenderer::SceneRenderer(GameClock& clock_) : clock(clock_)
{
}

SceneRenderer::~SceneRenderer() = default;

void SceneRenderer::update(float)
{
}

const std::uint32_t* SceneRenderer::findFeed(const std::string&, int& width, int& height)
{
    width = 0;
    height = 0;
    return nullptr;
}
