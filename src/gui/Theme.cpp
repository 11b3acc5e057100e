#include "gui/Theme.h"

Theme::~Theme() = default;

std::int32_t Theme::style() const { return 0; }
std::int32_t Theme::reservedTop() const { return 0; }
std::int32_t Theme::reservedBottom() const { return 28; }
void Theme::spareHook() {}
Pixel Theme::textColor(std::int32_t) { return colors().buttonText; }
