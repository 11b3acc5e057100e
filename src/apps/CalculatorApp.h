#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "gui/Application.h"

class AppManager;
class CalcDisplay;
class ResourceManager;
class Window;

// "CALC": a mouse-driven desk calculator working left to right on doubles
// without precedence. The read-out keeps at most 16 characters: typed input
// is cut there; a computed result is printed with fewer significant digits
// until it fits, so it keeps its exponent.
class CalculatorApp : public Application, public std::enable_shared_from_this<CalculatorApp> {
public:
    static constexpr std::size_t MaxDisplay = 16;

    // Opens a new calculator (every call opens another one).
    static std::shared_ptr<CalculatorApp> launch(AppManager& apps, ResourceManager& resources);
    static std::int32_t registerIcon(ResourceManager& resources);

    CalculatorApp(std::int32_t iconId, AppManager& apps, ResourceManager& resources);

    void buildUI();

    // The keys; each is followed by the display update.
    void appendDigit(int digit);
    void appendDecimalPoint();
    void clear();
    void backspace();
    void toggleSign();
    void pressOperator(char op);
    void evaluate();

    static double applyOperator(double a, char op, double b);
    // The display as a number; text that does not start with a number gives
    // 0, and nothing here throws.
    static double parse(const std::string& text);
    // `preferred` when it fits the display, else the value printed with
    // "%.Ng" for the largest N below 10 that fits.
    static std::string fitToDisplay(double value, std::string preferred);

    AppManager* appManager = nullptr;
    ResourceManager* resources = nullptr;
    Window* window = nullptr;
    std::string display = "0";
    double accumulator = 0.0;
    char pendingOp = 0;
    bool startNewEntry = true;
    CalcDisplay* readout = nullptr;

private:
    // The display update after every key.
    void refreshDisplay();
    void truncateDisplay();
};
