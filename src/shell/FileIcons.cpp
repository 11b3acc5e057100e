#include "shell/FileIcons.h"

#include "apps/IconCanvas.h"
#include "core/IconStore.h"
#include "core/KorvelPalette.h"

namespace {

constexpr Pixel kLight = KorvelPalette::Accent;
constexpr Pixel kDark = KorvelPalette::Border;

std::int32_t add(IconStore& store, const IconCanvas& small, const IconCanvas& large)
{
    const std::int32_t s = small.addTo(store);
    const std::int32_t l = large.addTo(store);
    return store.addIcon(s, l);
}

} // namespace

std::int32_t FileIcons::addFolderIcon(IconStore& store)
{
    IconCanvas small(16, 16), large(32, 32);
    small.hline(2, 6, 3, kLight);              // tab
    small.outline(2, 4, 13, 12, kLight);       // body frame
    small.fill(3, 5, 12, 11, kDark);           // body
    large.fill(4, 6, 12, 7, kLight);
    large.outline(4, 8, 27, 25, kLight);
    large.fill(5, 9, 26, 24, kDark);
    return add(store, small, large);
}

std::int32_t FileIcons::addDocumentIcon(IconStore& store)
{
    IconCanvas small(16, 16), large(32, 32);
    small.outline(3, 2, 12, 13, kLight);       // page, transparent inside
    for (int row : {5, 7, 9}) small.hline(5, 10, row, kDark);
    small.hline(5, 8, 11, kDark);              // text lines
    large.outline(6, 4, 25, 27, kLight);
    for (int row : {9, 12, 15, 18, 21}) large.hline(9, 22, row, kDark);
    large.hline(9, 18, 24, kDark);
    return add(store, small, large);
}
