#pragma once

#include "gui/Theme.h"

// Draws a label whose single '&' marks the mnemonic (underlined); "&&" shows
// one '&' and a trailing '&' is shown as it is.
void drawMnemonicText(Framebuffer& fb, Font& font, std::int32_t x, std::int32_t y,
                      const std::string& label, Pixel colour);
// Width of the label as drawMnemonicText shows it.
std::int32_t measureMnemonicText(Font& font, const std::string& label);

// The flat, dark purple look: 1-pixel outlines, no bevels, and the caption
// tab running down each window's left side with its title reading upward.
class KorvelTheme : public Theme {
public:
    // Colour of the frame and caption tab of an inactive window.
    static constexpr Pixel InactiveFrame = 0xff683044;

    KorvelTheme();

    const ThemeMetrics& metrics() const override { return metrics_; }
    const ThemeColors& colors() const override { return colors_; }
    const ThemeFonts& fonts() const override { return fonts_; }
    std::int32_t reservedTop() const override;
    std::int32_t reservedBottom() const override;

    void drawButton(Framebuffer& fb, const Rect& r, std::int32_t state) override;
    void drawBorder(Framebuffer& fb, const Rect& r) override;
    void fillBackground(Framebuffer& fb, const Rect& r) override;
    void drawCheckBox(Framebuffer& fb, std::int32_t x, std::int32_t y, bool checked,
                      std::int32_t state) override;
    void drawRadioButton(Framebuffer& fb, std::int32_t x, std::int32_t y, bool checked,
                         std::int32_t state) override;
    void drawGroupBox(Framebuffer& fb, const Rect& r, const std::string& caption,
                      Font& font) override;
    void drawScrollArrow(Framebuffer& fb, const Rect& r, std::int32_t direction,
                         std::int32_t state) override;
    void drawScrollTrack(Framebuffer& fb, const Rect& r) override;
    void drawScrollThumb(Framebuffer& fb, const Rect& r) override;
    void drawField(Framebuffer& fb, const Rect& r, std::int32_t state) override;
    void fillSelection(Framebuffer& fb, const Rect& r) override;
    void drawCaptionButton(Framebuffer& fb, const Rect& r, std::int32_t glyph,
                           std::int32_t state) override;
    void spareHook() override;
    void fillItemSelection(Framebuffer& fb, const Rect& r, bool focused) override;
    void drawMenu(Framebuffer& fb, const Rect& r, const std::vector<MenuItem>& items,
                  std::int32_t hoverIndex, Font& boldFont, Font& font,
                  ResourceManager& resources) override;
    std::int32_t menuWidth(const std::vector<MenuItem>& items, Font& font) override;
    void drawWindowFrame(Framebuffer& fb, const Rect& window, const WindowStyle& style,
                         Font& boldFont, Font& font, ResourceManager& resources) override;
    void drawFrameOverlay(Framebuffer& fb, const Rect& window, const WindowStyle& style) override;
    Rect clientRect(const Rect& window, const WindowStyle& style) override;
    std::int32_t hitTest(const Rect& window, const WindowStyle& style, std::int32_t x,
                         std::int32_t y) override;
    Rect frameRectForClient(std::int32_t clientWidth, std::int32_t clientHeight,
                            const WindowStyle& style, std::int32_t x, std::int32_t y) override;
    std::vector<Rect> menuBarItemRects(const Rect& window, const WindowStyle& style,
                                       Font& font) override;
    std::int32_t menuBarItemAt(const Rect& window, const WindowStyle& style, Font& font,
                               std::int32_t x, std::int32_t y) override;
    Rect menuDropdownRect(const Rect& window, const WindowStyle& style, Font& font,
                          std::int32_t menuIndex) override;
    std::int32_t menuDropdownItemAt(const Rect& window, const WindowStyle& style, Font& font,
                                    std::int32_t menuIndex, std::int32_t x,
                                    std::int32_t y) override;
    Pixel textColor(std::int32_t state) override;

    // Length in rows of the caption tab for a title of the given width.
    static std::int32_t captionTabLength(const Rect& window, const WindowStyle& style,
                                         std::int32_t titleWidth);

private:
    ThemeMetrics metrics_;
    ThemeColors colors_;
    ThemeFonts fonts_;
};
