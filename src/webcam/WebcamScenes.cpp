#include "webcam/WebcamScenes.h"

#include "webcam/SceneRenderer.h"

void setupWebcamScenes(SceneRenderer& renderer, SDL_Window* window)
{
    if (!renderer.init(window)) return;   // no webcam feeds this run
    for (const char* path : {"assets/webcam/parking_lot.wcscene", "assets/webcam/server_room.wcscene",
                             "assets/webcam/hallway.wcscene", "assets/webcam/stairwell.wcscene",
                             "assets/webcam/portal_test.wcscene", "assets/webcam/earth.wcscene",
                             "assets/webcam/landing.wcscene"})
        renderer.registerDeferredScene(std::string(path));
    renderer.buildBuiltinScenes();
}
