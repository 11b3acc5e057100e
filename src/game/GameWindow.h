#pragma once

#include <SDL.h>

// The game's window: starts SDL, opens the "Vornhaven" window (full-screen
// desktop, resizable, 1280x960 when windowed) with an OpenGL 3.2 core context,
// loads the GL entry points and turns on adaptive vsync (plain vsync where the
// driver has no adaptive mode).
struct GameWindow {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;

    // Starts SDL with SDL_INIT_VIDEO plus extraSubsystems (for example
    // SDL_INIT_AUDIO). On failure writes one line to stderr, undoes what it
    // had set up (SDL_Quit included) and returns false.
    bool open(Uint32 extraSubsystems);

    // Deletes the context, destroys the window and quits SDL.
    void close();
};
