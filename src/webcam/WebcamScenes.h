#pragma once

struct SDL_Window;
class SceneRenderer;

// Sets up the renderer's GL side with the main window; when that works,
// registers the seven scene files under assets/webcam/ as deferred scenes
// (loaded on first request) and builds the six built-in scenes.
void setupWebcamScenes(SceneRenderer& renderer, SDL_Window* window);
