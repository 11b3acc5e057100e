/*
 * Supplies main itself and forwards control to SDL_main.
 */
#define SDL_MAIN_HANDLED
#include <SDL.h>

int main(int argc, char* argv[])
{
    SDL_SetMainReady();
    return SDL_main(argc, argv);
}
