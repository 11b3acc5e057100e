#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <stb/stb_image_write.h>

#include "gui/KorvelTheme.h"
#include "core/ResourceManager.h"
#include "support/DrawFixture.h"

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

TEST(ResourceManagerFonts, CacheKeysFollowTheFileKind)
{
    ResourceManager rm;
    std::string bdf = drawtest::scratchFile("vh_rm_probe.BDF");
    drawtest::writeFile(bdf, drawtest::probeFontBdf());

    Font* a = rm.getFont(bdf.c_str(), 12.0f);
    Font* b = rm.getFont(bdf.c_str(), 14.0f);
    EXPECT_EQ(a, b); // BDF keys ignore the size, in any letter case
    EXPECT_TRUE(a->loaded);
    EXPECT_EQ(rm.fonts.count(bdf), 1u);

    Font* t12 = rm.getFont("assets/fonts/OpenSans-Regular.ttf", 12.0f);
    Font* t14 = rm.getFont("assets/fonts/OpenSans-Regular.ttf", 14.0f);
    EXPECT_NE(t12, t14);
    EXPECT_EQ(rm.fonts.count("assets/fonts/OpenSans-Regular.ttf@12.0"), 1u);
    EXPECT_EQ(rm.fonts.count("assets/fonts/OpenSans-Regular.ttf@14.0"), 1u);
    EXPECT_EQ(rm.getFont("assets/fonts/OpenSans-Regular.ttf", 12.0f), t12);
}

TEST(ResourceManagerFonts, FailedFontIsReportedOnceAndCachedEmpty)
{
    ResourceManager rm;
    CaptureStderr();
    Font* f = rm.getFont("no/such/font", 18.0f); // no extension: TrueType
    Font* g = rm.getFont("no/such/font", 18.0f);
    std::string err = GetCapturedStderr();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f, g);
    EXPECT_EQ(err, "Failed to load font: no/such/font @ 18.0\n");
    EXPECT_FALSE(f->loaded);
    EXPECT_EQ(f->measureText("abc"), 0);
    EXPECT_EQ(rm.fonts.count("no/such/font@18.0"), 1u);
}

TEST(ResourceManagerFonts, ThemeFontsLoadAsTheStartUpDoes)
{
    KorvelTheme theme;
    ResourceManager rm;
    const ThemeFonts& tf = theme.fonts();
    CaptureStderr();
    EXPECT_TRUE(rm.loadUiFonts(tf.regularPath.c_str(), tf.size, tf.boldPath.c_str(), tf.size));
    Font* small = rm.loadSmallFont(tf.smallPath.c_str(), tf.smallSize);
    Font* extra = rm.loadExtraFont(tf.extraPath.c_str(), tf.extraSize);
    EXPECT_EQ(GetCapturedStderr(), "") << "run scripts/setup.sh to make the fonts";
    EXPECT_NE(rm.regularFont, rm.boldFont);
    EXPECT_EQ(small, rm.smallFont);
    EXPECT_EQ(extra, rm.extraFont);
    EXPECT_EQ(small, extra); // one BDF file, one Font
    EXPECT_EQ(rm.regularFont->measureText("Korvel"), 42);
    EXPECT_EQ(rm.fonts.size(), 3u);
}

namespace {

std::string writePng(const std::string& name, int w, int h, const std::vector<Pixel>& pixels)
{
    std::string path = drawtest::scratchFile(name);
    stbi_write_png(path.c_str(), w, h, 4, pixels.data(), w * 4);
    return path;
}

} // namespace

TEST(IconStoreImages, DecodesToRgbaBytesInMemory)
{
    IconStore store;
    // Bytes R, G, B, A in memory: opaque red, then half-transparent blue.
    std::string path = writePng("vh_icon_2x1.png", 2, 1, {0xff0000ffu, 0x80ff0000u});
    std::int32_t img = store.loadImage(path.c_str());
    ASSERT_EQ(img, 0);
    ASSERT_EQ(store.imageWidth(img), 2);
    ASSERT_EQ(store.imageHeight(img), 1);
    const auto* bytes = reinterpret_cast<const unsigned char*>(store.imagePixels(img));
    EXPECT_EQ(bytes[0], 0xFF);
    EXPECT_EQ(bytes[1], 0x00);
    EXPECT_EQ(bytes[2], 0x00);
    EXPECT_EQ(bytes[3], 0xFF);
    EXPECT_EQ(store.imagePixels(img)[1], 0x80ff0000u); // alpha kept
}

TEST(IconStoreImages, FailuresAreReportedAndCached)
{
    IconStore store;
    CaptureStderr();
    EXPECT_EQ(store.loadImage("no/such.png"), -1);
    EXPECT_EQ(GetCapturedStderr(), "Unable to load image: no/such.png\n");

    CaptureStderr();
    std::int32_t id = store.iconByName("vh-no-such-icon");
    std::int32_t again = store.iconByName("vh-no-such-icon");
    EXPECT_EQ(GetCapturedStderr(), "Unable to load image: assets/icons/vh-no-such-icon_16.png\n"
                                   "Unable to load image: assets/icons/vh-no-such-icon_32.png\n");
    EXPECT_EQ(id, again);
    EXPECT_EQ(store.icons.size(), 1u);
    EXPECT_EQ(store.smallPixels(id), nullptr);
    EXPECT_FALSE(store.hasLarge(id));
    EXPECT_TRUE(store.images.empty());
}

TEST(IconStoreImages, PathLookupsDecodeOnceAndShareKeys)
{
    IconStore store;
    std::vector<Pixel> small(16 * 16, 0xff00ff00u), large(32 * 32, 0xffff0000u);
    std::string s = writePng("vh_icon_16.png", 16, 16, small);
    std::string l = writePng("vh_icon_32.png", 32, 32, large);

    std::int32_t id = store.getIcon(s.c_str(), l.c_str());
    EXPECT_EQ(store.images.size(), 2u);
    EXPECT_EQ(store.getIcon(s.c_str(), l.c_str()), id);
    EXPECT_EQ(store.images.size(), 2u); // not decoded again
    EXPECT_EQ(store.smallWidth(id), 16);
    EXPECT_EQ(store.largeHeight(id), 32);
    EXPECT_EQ(store.largePixels(id)[0], 0xffff0000u);

    // getSmallIcon(path) and getIcon(path, "") are one cache entry.
    std::int32_t smallOnly = store.getSmallIcon(s.c_str());
    EXPECT_EQ(store.getIcon(s.c_str(), ""), smallOnly);
    EXPECT_FALSE(store.hasLarge(smallOnly));
    EXPECT_EQ(store.smallPixels(smallOnly)[0], 0xff00ff00u);
}

TEST(IconStoreAccessors, BadIdsGiveNullAndZero)
{
    IconStore store;
    std::int32_t img = store.addImage(16, 16, std::vector<Pixel>(256, 0xffffffffu));
    std::int32_t empty = store.addImage(0, 0, {});
    std::int32_t id = store.addIcon(img, -1);
    std::int32_t broken = store.addIcon(99, empty);
    EXPECT_EQ(id, 0);
    EXPECT_FALSE(store.hasLarge(id));
    EXPECT_EQ(store.largePixels(id), nullptr);
    EXPECT_EQ(store.largeWidth(id), 0);
    EXPECT_NE(store.smallPixels(id), nullptr);
    EXPECT_EQ(store.smallPixels(broken), nullptr);
    EXPECT_EQ(store.smallWidth(broken), 0);
    EXPECT_TRUE(store.hasLarge(broken));
    EXPECT_EQ(store.largePixels(broken), nullptr); // an image without pixels
    for (std::int32_t bad : {-1, 2, 1000}) {
        EXPECT_EQ(store.smallPixels(bad), nullptr);
        EXPECT_EQ(store.smallHeight(bad), 0);
        EXPECT_FALSE(store.hasLarge(bad));
    }
    EXPECT_EQ(store.imagePixels(-1), nullptr);
    EXPECT_EQ(store.imageWidth(2), 0);
}
