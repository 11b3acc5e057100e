// The image viewer: sources, fitting, saving into the file tree and the
// paths it accepts from disk.

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <stb/stb_image_write.h>

#include "AppsFixture.h"
#include "support/PngBytes.h"
#include "apps/FolderViewApp.h"
#include "apps/ImageViewerApp.h"
#include "gui/ButtonWidget.h"
#include "gui/ImageViewWidget.h"
#include "state/VirtualFS.h"

namespace fs = std::filesystem;

namespace {

std::string jpeg(int w, int h) {
    std::vector<std::uint8_t> px(static_cast<std::size_t>(w) * h * 3, 200);
    std::string out;
    stbi_write_jpg_to_func(
        [](void* ctx, void* data, int size) { static_cast<std::string*>(ctx)->append(static_cast<char*>(data), size); },
        &out, w, h, 3, px.data(), 90);
    return out;
}

class ImageViewerTest : public appstest::AppsFixture {
protected:
    std::shared_ptr<ImageViewerApp> open(const std::string& path) {
        return ImageViewerApp::launch(apps(), resources, fs(), path);
    }
    std::string menuText(const ImageViewerApp& v) { return v.window->style.menuBarText; }
};

TEST_F(ImageViewerTest, MissingEmptyOrUndecodableFilesGiveAnEmptyViewer) {
    fs().writeFile("notes.txt", "hello");
    fs().create("pics", 1);
    for (const char* path : {"", "missing.png", "notes.txt", "pics"}) {
        auto v = open(path);
        EXPECT_TRUE(v->name.empty()) << path;
        EXPECT_TRUE(menuText(*v).empty()) << path;
        EXPECT_TRUE(v->view->pixels.empty()) << path;
        v->saveAs();
        EXPECT_TRUE(v->encoded.empty()) << path;
    }
}

TEST_F(ImageViewerTest, APictureIsFittedToTheViewAndButtonsKeepToTheBottom) {
    fs().writeFile("pics/sunset.png", testpng::solid(800, 100, 0xff0000ff));
    auto v = open("pics/sunset.png");
    EXPECT_EQ(v->window->style.title, "Image Viewer");
    EXPECT_EQ(menuText(*v), "sunset.png");
    EXPECT_EQ(v->window->placementKey, "ImageViewer:pics/sunset.png");
    EXPECT_EQ(v->view->bounds, (Rect{0, 0, 400, 350}));
    EXPECT_FLOAT_EQ(v->view->zoom, 396.0f / 800.0f);
    EXPECT_EQ(v->view, v->window->focusWidget);

    v->window->onResize(600, 500);
    EXPECT_EQ(v->view->bounds, (Rect{0, 0, 600, 476}));
    EXPECT_EQ(v->zoomOutButton->bounds, (Rect{2, 478, 24, 20}));
    EXPECT_EQ(v->zoomInButton->bounds, (Rect{27, 478, 24, 20}));
    EXPECT_EQ(v->actualSizeButton->bounds, (Rect{52, 478, 32, 20}));
    EXPECT_EQ(v->fitButton->bounds, (Rect{85, 478, 32, 20}));

    v->zoomInButton->onClick();
    EXPECT_FLOAT_EQ(v->view->zoom, 396.0f / 800.0f * ImageViewWidget::ZoomStep);
}

TEST_F(ImageViewerTest, SavingKeepsFileBytesAndReplacesTheExtension) {
    const std::string bytes = jpeg(16, 8);
    fs().writeFile("holiday.jpg", bytes);
    auto v = open("holiday.jpg");
    ASSERT_EQ(v->name, "holiday.jpg");
    const struct {
        const char* chosen;
        const char* written;
    } cases[] = {{"holiday", "holiday.png"},
                 {"shots/cam", "shots/cam.png"},
                 {"shots/cam.jpg", "shots/cam.png"},
                 {"a.b/cam", "a.b/cam.png"},
                 {"cam.png", "cam.png"},
                 {"x.tar.gz", "x.tar.png"}};
    for (const auto& c : cases) {
        v->saveToPath(c.chosen);
        EXPECT_EQ(fs().readFile(c.written), bytes) << c.chosen;
        EXPECT_EQ(v->name, VirtualFS::fileName(c.written));
    }
    auto again = open("holiday.png");  // decoded by content
    EXPECT_EQ(again->view->imageWidth, 16);
}

TEST_F(ImageViewerTest, RawPixelsAreEncodedOnceAndSurviveABadFile) {
    auto v = ImageViewerApp::launchForTerminal(apps(), resources, fs());
    EXPECT_EQ(v->window->placementKey, "ImageViewer:terminal");
    std::vector<std::uint32_t> frame(4 * 3, 0xff00ff00);
    v->setPixels(frame.data(), 4, 3, "lobby");
    frame[0] = 0;  // the viewer holds its own copy
    EXPECT_EQ(v->view->pixels[0], 0xff00ff00u);
    v->saveAs();
    ASSERT_FALSE(v->encoded.empty());
    v->saveToPath("shot");
    const std::string first = fs().readFile("shot.png");
    const std::uint8_t* firstEncoding = v->encoded.data();
    v->saveAs();
    v->saveToPath("shot2");
    EXPECT_EQ(fs().readFile("shot2.png"), first);
    EXPECT_EQ(v->encoded.data(), firstEncoding);  // not encoded again

    fs().writeFile("broken.png", "not a picture");
    v->loadFromVFS("broken.png");
    EXPECT_EQ(v->name, "shot2.png");
    EXPECT_EQ(v->view->imageWidth, 4);
    v->saveAs();  // the old picture is written as PNG again
    EXPECT_FALSE(v->encoded.empty());
}

TEST_F(ImageViewerTest, ARefusedWriteKeepsTheNameAndShowsAnError) {
    fs().writeFile("a.png", testpng::solid(2, 2, 0xffffffff));
    fs().create("folder.png", 1);
    auto v = open("a.png");
    const std::size_t windows = wm.windows.size();
    v->saveToPath("folder");
    EXPECT_EQ(v->name, "a.png");
    EXPECT_EQ(wm.windows.size(), windows + 1);  // the message box
}

// Disk reads: only below assets/ of the working folder, capped in size.
class ImageViewerDiskTest : public ImageViewerTest {
protected:
    void SetUp() override {
        home = fs::current_path();
        dir = fs::path(drawtest::scratchFile("viewer_disk"));
        fs::create_directories(dir / "assets" / "pics");
        std::ofstream(dir / "assets" / "pics" / "cam.png", std::ios::binary) << testpng::solid(3, 2, 0xff102030);
        std::ofstream(dir / "secret.png", std::ios::binary) << testpng::solid(3, 2, 0xff102030);
        fs::current_path(dir);
    }
    void TearDown() override {
        fs::current_path(home);
        fs::remove_all(dir);
    }
    fs::path home, dir;
};

TEST_F(ImageViewerDiskTest, OnlyPathsUnderAssetsAreRead) {
    auto v = ImageViewerApp::launchForTerminal(apps(), resources, fs());
    for (const char* refused : {"secret.png", "assets/../secret.png", "/etc/passwd", "assets/pics\\cam.png",
                                "assets//pics/cam.png", "assets/pics/missing.png", "../assets/pics/cam.png"}) {
        v->loadFromDisk(refused);
        EXPECT_TRUE(v->name.empty()) << refused;
    }
    v->loadFromDisk("assets/pics/cam.png");
    EXPECT_EQ(v->name, "cam.png");
    EXPECT_EQ(v->view->imageWidth, 3);
}

TEST_F(ImageViewerDiskTest, OversizedFilesAndPicturesAreRefusedBeforeDecoding) {
    std::string huge = testpng::solid(1, 1, 0xffffffff);
    // IHDR width and height (big-endian) at bytes 16..23: 20000 x 20000.
    for (int i : {16, 20}) {
        huge[i] = 0;
        huge[i + 1] = 0;
        huge[i + 2] = static_cast<char>(20000 >> 8);
        huge[i + 3] = static_cast<char>(20000 & 0xff);
    }
    auto v = ImageViewerApp::launchForTerminal(apps(), resources, fs());
    v->loadEncoded(reinterpret_cast<const std::uint8_t*>(huge.data()), huge.size(), "huge.png");
    EXPECT_TRUE(v->name.empty());

    std::ofstream(dir / "assets" / "big.png", std::ios::binary)
        << testpng::solid(1, 1, 0xffffffff) << std::string(ImageViewerApp::MaxFileBytes, '\0');
    v->loadFromDisk("assets/big.png");
    EXPECT_TRUE(v->name.empty());
}

}  // namespace

namespace {

TEST_F(ImageViewerTest, SaveAsAsksForANameAndADialogOutlivingTheViewerDoesNothing) {
    fs().writeFile("a.png", testpng::solid(2, 2, 0xffffffff));
    auto v = open("a.png");
    v->saveAs();
    Window* dialog = windowTitled("Save As");
    ASSERT_NE(dialog, nullptr);
    widget<TextInputWidget>(dialog)->text = "copy.jpg";
    clickButton(dialog, "Save");
    EXPECT_EQ(fs().readFile("copy.png"), fs().readFile("a.png"));
    EXPECT_EQ(v->name, "copy.png");

    v->saveAs();
    dialog = windowTitled("Save As");
    ASSERT_NE(dialog, nullptr);
    v->close();
    v.reset();
    frame();
    widget<TextInputWidget>(dialog)->text = "late";
    clickButton(dialog, "Save");
    EXPECT_EQ(fs().resolve("late.png"), nullptr);
}

}  // namespace


namespace {

TEST_F(ImageViewerTest, FolderWindowsOpenPicturesInTheViewer) {
    fs().writeFile("Pictures/cam.png", testpng::solid(4, 4, 0xff00ff00));
    FolderViewApp::launch(apps(), resources, fs(), "Pictures");
    auto* folder = dynamic_cast<FolderViewApp*>(apps().apps.back().get());
    ASSERT_NE(folder, nullptr);
    folder->openItem(0);
    auto* viewer = dynamic_cast<ImageViewerApp*>(apps().apps.back().get());
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(viewer->name, "cam.png");
    EXPECT_EQ(viewer->window->placementKey, "ImageViewer:Pictures/cam.png");
}

}  // namespace
