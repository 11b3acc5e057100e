#pragma once

#include <string>
#include <vector>

#include "wren.h"

class SaveDatabase;
class ScriptEngine;
class Shell;

// One call of a foreign method of module "game": reads and checks its
// arguments and sets its result. An argument of the wrong kind aborts the
// script's fiber with a runtime error that names the method and the argument
// ("Mail.send: argument 1 must be a string."); later reads then give empty
// values and ok() is false, so the method returns without doing anything.
//
// Arguments are numbered from 1 as the script writes them (slot n).
class ForeignCall {
public:
    ForeignCall(WrenVM* vm, const char* method);

    ScriptEngine& engine() const { return *engine_; }
    Shell& shell() const;
    // The shell's save when one is open, else null.
    SaveDatabase* openSave() const;
    WrenVM* vm() const { return vm_; }
    bool ok() const { return ok_; }

    std::string string(int arg);
    double number(int arg);
    // Truncated toward zero; clamped to the 32-bit range; NaN gives 0.
    int integer(int arg);
    // Narrowed to a 32-bit float, clamped to its finite range; NaN gives 0.
    float real(int arg);
    bool boolean(int arg);
    // A list whose every element is a string.
    std::vector<std::string> strings(int arg);
    // A function: the engine owns the returned handle. Taken only when every
    // argument so far was of the right kind (null otherwise), so a refused
    // call leaves no handle behind; functions are always the last arguments.
    WrenHandle* function(int arg);

    // Aborts the fiber with "<method>: <message>".
    void fail(const std::string& message);

    void returnString(const std::string& value);
    void returnNumber(double value);
    void returnBool(bool value);
    void returnStrings(const std::vector<std::string>& values);

    // Numbers as the callee's integer and float kinds take them.
    static int toInt(double value);
    static float toFloat(double value);

private:
    bool expect(int arg, WrenType type, const char* kind);

    WrenVM* vm_;
    const char* method_;
    ScriptEngine* engine_;
    bool ok_ = true;
};
