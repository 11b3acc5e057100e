#include "apps/CalculatorApp.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "apps/CalcButton.h"
#include "apps/CalcDisplay.h"
#include "apps/IconCanvas.h"
#include "core/KorvelPalette.h"
#include "core/ResourceManager.h"
#include "gui/Theme.h"
#include "core/WeakRef.h"
#include "gui/AppManager.h"
#include "gui/Window.h"
#include "gui/WindowManager.h"

namespace {

std::int32_t calcIconId = -1;

const char* const keyTable[5][4] = {
    {"C", "<", "+/-", "/"},
    {"7", "8", "9", "*"},
    {"4", "5", "6", "-"},
    {"1", "2", "3", "+"},
    {"0", ".", "", "="},
};

std::string printed(const char* format, int precision, double value)
{
    char buf[512];
    if (precision < 0)
        std::snprintf(buf, sizeof buf, format, value);
    else
        std::snprintf(buf, sizeof buf, format, precision, value);
    return buf;
}

} // namespace

std::int32_t CalculatorApp::registerIcon(ResourceManager& resources)
{
    if (calcIconId >= 0)
        return calcIconId;
    IconCanvas icon(16, 16);
    icon.fill(4, 4, 11, 11, KorvelPalette::Accent);
    icon.fill(4, 7, 11, 8, 0xff000000u);
    icon.fill(7, 4, 8, 11, 0xff000000u);
    calcIconId = resources.addIcon(icon.addTo(resources), -1);
    return calcIconId;
}

CalculatorApp::CalculatorApp(std::int32_t icon, AppManager& apps, ResourceManager& res)
    : Application(icon), appManager(&apps), resources(&res)
{
}

std::shared_ptr<CalculatorApp> CalculatorApp::launch(AppManager& apps, ResourceManager& resources)
{
    const std::int32_t icon = registerIcon(resources);
    auto app = std::make_shared<CalculatorApp>(icon, apps, resources);
    apps.start(app);
    WindowStyle style;
    style.title = "CALC";
    style.iconId = icon;
    style.minimizeButton = true;
    style.resizable = false;
    style.closeButton = true;
    Theme* theme = app->theme();
    if (!theme)
        return app;
    const Rect outer = theme->frameRectForClient(162, 156, style, -1, -1);
    app->window = app->createWindow(-1, -1, outer.w, outer.h);
    if (!app->window)
        return app;
    app->window->style = style;
    app->windowManager->restorePlacement(app->window, "CALC");
    app->buildUI();
    return app;
}

void CalculatorApp::buildUI()
{
    if (!window)
        return;
    auto readoutWidget = std::make_unique<CalcDisplay>();
    readoutWidget->bounds = Rect{6, 6, 150, 24};
    readout = static_cast<CalcDisplay*>(window->addWidget(std::move(readoutWidget)));

    for (int r = 0; r < 5; ++r) {
        for (int c = 0; c < 4; ++c) {
            const std::string label = keyTable[r][c];
            if (label.empty())
                continue;
            std::function<void()> action;
            const char k = label[0];
            if (label.size() == 1 && k >= '0' && k <= '9')
                action = weakCallback(weak_from_this(), [k](CalculatorApp& a) { a.appendDigit(k - '0'); });
            else if (label == ".")
                action = weakCallback(weak_from_this(), [](CalculatorApp& a) { a.appendDecimalPoint(); });
            else if (label == "C")
                action = weakCallback(weak_from_this(), [](CalculatorApp& a) { a.clear(); });
            else if (label == "<")
                action = weakCallback(weak_from_this(), [](CalculatorApp& a) { a.backspace(); });
            else if (label == "=")
                action = weakCallback(weak_from_this(), [](CalculatorApp& a) { a.evaluate(); });
            else if (label == "+/-")
                action = weakCallback(weak_from_this(), [](CalculatorApp& a) { a.toggleSign(); });
            else
                action = weakCallback(weak_from_this(), [k](CalculatorApp& a) { a.pressOperator(k); });
            const bool functionKey = !((k >= '0' && k <= '9') || label == ".");
            auto key = std::make_unique<CalcButton>(label, std::move(action), functionKey);
            key->bounds = Rect{6 + 38 * c, 32 + 24 * r, 36, 22};
            window->addWidget(std::move(key));
        }
    }
    refreshDisplay();
}

double CalculatorApp::parse(const std::string& text)
{
    return std::strtod(text.c_str(), nullptr);
}

double CalculatorApp::applyOperator(double a, char op, double b)
{
    switch (op) {
    case '+': return a + b;
    case '-': return a - b;
    case '*': return a * b;
    case '/': return b == 0.0 ? 0.0 : a / b;
    default: return b;
    }
}

std::string CalculatorApp::fitToDisplay(double value, std::string preferred)
{
    for (int precision = 9; preferred.size() > MaxDisplay && precision >= 1; --precision)
        preferred = printed("%.*g", precision, value);
    return preferred;
}

void CalculatorApp::appendDigit(int digit)
{
    const char d = static_cast<char>('0' + digit);
    if (startNewEntry) {
        display = std::string(1, d);
        startNewEntry = false;
    } else if (display == "0") {
        display = std::string(1, d);
    } else {
        display += d;
    }
    refreshDisplay();
}

void CalculatorApp::appendDecimalPoint()
{
    if (startNewEntry) {
        display = "0.";
        startNewEntry = false;
    } else if (display.find('.') == std::string::npos) {
        display += '.';
    }
    refreshDisplay();
}

void CalculatorApp::clear()
{
    display.assign(1, '0');
    accumulator = 0.0;
    pendingOp = 0;
    startNewEntry = true;
    refreshDisplay();
}

void CalculatorApp::backspace()
{
    if (!startNewEntry) {
        const bool minusAndOne = display.size() == 2 && display[0] == '-';
        if (display.size() > 1 && !minusAndOne) {
            display.pop_back();
        } else {
            display.assign(1, '0');
            startNewEntry = true;
        }
    }
    refreshDisplay();
}

void CalculatorApp::toggleSign()
{
    const double v = -parse(display);
    std::string text = printed("%f", -1, v);
    if (text.find('.') != std::string::npos) {
        while (!text.empty() && text.back() == '0')
            text.pop_back();
        if (!text.empty() && text.back() == '.')
            text.pop_back();
    }
    display = fitToDisplay(v, std::move(text));
    refreshDisplay();
}

void CalculatorApp::pressOperator(char op)
{
    double v = parse(display);
    if (pendingOp != 0 && !startNewEntry)
        v = applyOperator(accumulator, pendingOp, v);
    accumulator = v;
    pendingOp = op;
    startNewEntry = true;
    refreshDisplay();
}

void CalculatorApp::evaluate()
{
    if (pendingOp != 0) {
        accumulator = applyOperator(accumulator, pendingOp, parse(display));
        pendingOp = 0;
    }
    startNewEntry = true;
    refreshDisplay();
}

void CalculatorApp::refreshDisplay()
{
    if (startNewEntry && pendingOp == 0 && !(accumulator == 0.0))
        display = fitToDisplay(accumulator, printed("%.10g", -1, accumulator));
    truncateDisplay();
    if (readout) {
        readout->text = display;
        readout->invalidate();
    }
}

void CalculatorApp::truncateDisplay()
{
    if (display.size() > MaxDisplay)
        display.resize(MaxDisplay);
}
