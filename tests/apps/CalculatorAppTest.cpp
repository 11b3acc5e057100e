// The calculator: key logic, the display rules and the mouse.

#include <cmath>

#include "AppsFixture.h"
#include "apps/CalcDisplay.h"
#include "apps/CalculatorApp.h"

namespace {

class CalculatorTest : public appstest::AppsFixture {
protected:
    // Runs keys written as one character each: digits, '.', "+-*/", '=',
    // 'C' clear, '<' backspace, '~' sign change.
    void keys(const std::string& sequence) {
        for (char k : sequence) {
            if (k >= '0' && k <= '9') calc->appendDigit(k - '0');
            else if (k == '.') calc->appendDecimalPoint();
            else if (k == '=') calc->evaluate();
            else if (k == 'C') calc->clear();
            else if (k == '<') calc->backspace();
            else if (k == '~') calc->toggleSign();
            else calc->pressOperator(k);
        }
    }
    std::shared_ptr<CalculatorApp> calc = CalculatorApp::launch(apps(), resources);
};

TEST_F(CalculatorTest, KeySequencesShowWhatTheCalculatorSpecifies) {
    const struct {
        const char* keys;
        const char* display;
    } cases[] = {
        {"2+3=", "5"},
        {"2+3+4=", "9"},
        {"2+3+", "3"},            // the display keeps the number typed before the operator
        {"7/0=", "0"},            // division by zero gives 0, never printed
        {"5-5=", "5"},            // a zero result leaves the last text
        {"12345678901234567", "1234567890123456"},
        {"1.2.3", "1.23"},
        {".5", "0.5"},
        {"0~5", "-05"},
        {"0.1234567~", "-0.123457"},
        {"2+3=~", "5"},           // the update prints the accumulator again
        {"5<", "0"},
        {"5~<", "0"},
        {"2+3=<", "5"},
        {"2+3=7<", "5"},          // deleting a new number brings the result back
        {"12/4+1=", "4"},
        {"2*3C", "0"},
    };
    for (const auto& c : cases) {
        keys("C");
        keys(c.keys);
        EXPECT_EQ(calc->display, c.display) << c.keys;
        EXPECT_EQ(calc->readout->text, calc->display) << c.keys;
    }
}

TEST_F(CalculatorTest, OperatorPressedTwiceTakesTheAccumulatorFromTheDisplay) {
    keys("2+3+");
    EXPECT_EQ(calc->accumulator, 5.0);
    keys("+");
    EXPECT_EQ(calc->accumulator, 3.0);
    EXPECT_EQ(calc->pendingOp, '+');
}

TEST_F(CalculatorTest, UnreadableDisplayTextsAreParsedWithoutFailing) {
    const struct {
        const char* text;
        bool finite;
    } cases[] = {{"nan", false}, {"-nan", false}, {"inf", false}, {"1e-310", true},
                 {"junk", true}, {"", true},      {"-", true}};
    for (const auto& c : cases) {
        calc->display = c.text;
        calc->startNewEntry = false;
        keys("+1=");
        EXPECT_EQ(std::isfinite(calc->accumulator), c.finite) << c.text;
        keys("~");  // sign change parses the display again
    }
    EXPECT_EQ(CalculatorApp::parse("junk"), 0.0);
}

TEST_F(CalculatorTest, LongResultsLosePrecisionButKeepTheirExponent) {
    calc->display = "1e200";
    keys("*");
    calc->display = "-1.234567891";
    calc->startNewEntry = false;
    keys("=");
    EXPECT_EQ(calc->display, "-1.23456789e+200");
    EXPECT_NEAR(CalculatorApp::parse(calc->display) / -1.234567891e200, 1.0, 1e-8);

    keys("C1234567890123456~");  // a 17-character "%f" text
    EXPECT_LE(calc->display.size(), CalculatorApp::MaxDisplay);
    EXPECT_NEAR(CalculatorApp::parse(calc->display) / -1234567890123456.0, 1.0, 1e-8);
}

TEST_F(CalculatorTest, MouseComputesOnReleaseEvenOutsideTheKey) {
    Window* w = calc->window;
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->style.title, "CALC");
    const Rect c = client(w);
    EXPECT_EQ(c.w, 162);
    EXPECT_EQ(c.h, 156);
    // Key centres: column c at 6 + 38c + 18, row r at 32 + 24r + 11.
    auto at = [&](int col, int row) { click(w, 24 + 38 * col, 43 + 24 * row); };
    at(0, 3);  // 1
    at(1, 3);  // 2
    at(3, 0);  // /
    at(0, 2);  // 4
    at(3, 3);  // +
    at(0, 3);  // 1
    press(w, 24 + 38 * 3, 43 + 24 * 4);  // =, released elsewhere
    release(w, 2, 2);
    EXPECT_EQ(calc->display, "4");
}

}  // namespace
