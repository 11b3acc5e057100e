#pragma once

#include <ctime>
#include <string>

class Framebuffer;

// Writes two PNG files into the per-user screenshots folder, named by local
// time: the 800x600 framebuffer as drawn with opaque alpha (name + "_raw.png")
// and the picture shown in the window, read back from the GL read buffer at
// (x, y, width, height) in GL window coordinates (name + "_gl.png"; only when
// width and height are above 0). Call it while that buffer holds the picture.
void takeScreenshot(const Framebuffer& fb, int x, int y, int width, int height);

// "%04d%02d%02d_%02d%02d%02d" of a local time.
std::string screenshotBaseName(const std::tm& local);
