#include "script/ForeignCall.h"

#include <cfloat>
#include <climits>
#include <cmath>

#include "script/ScriptEngine.h"
#include "script/ScriptSlotKind.h"
#include "shell/Shell.h"
#include "state/SaveDatabase.h"

ForeignCall::ForeignCall(WrenVM* vm, const char* method)
    : vm_(vm), method_(method), engine_(static_cast<ScriptEngine*>(wrenGetUserData(vm)))
{
}

Shell& ForeignCall::shell() const
{
    return *engine_->shell;
}

SaveDatabase* ForeignCall::openSave() const
{
    SaveDatabase* db = shell().database.get();
    return db && db->isOpen() ? db : nullptr;
}

void ForeignCall::fail(const std::string& message)
{
    if (!ok_) return; // the first fault is the one reported
    ok_ = false;
    const std::string text = std::string(method_) + ": " + message;
    wrenEnsureSlots(vm_, 1);
    wrenSetSlotBytes(vm_, 0, text.data(), text.size());
    wrenAbortFiber(vm_, 0);
}

bool ForeignCall::expect(int arg, WrenType type, const char* kind)
{
    if (!ok_) return false;
    if (arg < wrenGetSlotCount(vm_) && wrenGetSlotType(vm_, arg) == type) return true;
    fail("argument " + std::to_string(arg) + " must be " + kind + ".");
    return false;
}

std::string ForeignCall::string(int arg)
{
    if (!expect(arg, WREN_TYPE_STRING, "a string")) return {};
    int length = 0;
    const char* bytes = wrenGetSlotBytes(vm_, arg, &length);
    return std::string(bytes, static_cast<std::size_t>(length));
}

double ForeignCall::number(int arg)
{
    if (!expect(arg, WREN_TYPE_NUM, "a number")) return 0.0;
    return wrenGetSlotDouble(vm_, arg);
}

int ForeignCall::toInt(double value)
{
    if (std::isnan(value)) return 0;
    if (value <= static_cast<double>(INT_MIN)) return INT_MIN;
    if (value >= static_cast<double>(INT_MAX)) return INT_MAX;
    return static_cast<int>(value); // truncates toward zero
}

float ForeignCall::toFloat(double value)
{
    if (std::isnan(value)) return 0.f;
    if (value < -static_cast<double>(FLT_MAX)) return -FLT_MAX;
    if (value > static_cast<double>(FLT_MAX)) return FLT_MAX;
    return static_cast<float>(value);
}

int ForeignCall::integer(int arg)
{
    return toInt(number(arg));
}

float ForeignCall::real(int arg)
{
    return toFloat(number(arg));
}

bool ForeignCall::boolean(int arg)
{
    if (!expect(arg, WREN_TYPE_BOOL, "a bool")) return false;
    return wrenGetSlotBool(vm_, arg);
}

std::vector<std::string> ForeignCall::strings(int arg)
{
    std::vector<std::string> out;
    if (!expect(arg, WREN_TYPE_LIST, "a list of strings")) return out;
    const int spare = wrenGetSlotCount(vm_);
    wrenEnsureSlots(vm_, spare + 1);
    const int count = wrenGetListCount(vm_, arg);
    out.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        wrenGetListElement(vm_, arg, i, spare);
        if (wrenGetSlotType(vm_, spare) != WREN_TYPE_STRING) {
            fail("argument " + std::to_string(arg) + " must be a list of strings.");
            return {};
        }
        int length = 0;
        const char* bytes = wrenGetSlotBytes(vm_, spare, &length);
        out.emplace_back(bytes, static_cast<std::size_t>(length));
    }
    return out;
}

WrenHandle* ForeignCall::function(int arg)
{
    if (!ok_) return nullptr;
    if (arg >= wrenGetSlotCount(vm_) || !scriptSlotIsFunction(vm_, arg)) {
        fail("argument " + std::to_string(arg) + " must be a function.");
        return nullptr;
    }
    return wrenGetSlotHandle(vm_, arg);
}

void ForeignCall::returnString(const std::string& value)
{
    wrenSetSlotBytes(vm_, 0, value.data(), value.size());
}

void ForeignCall::returnNumber(double value)
{
    wrenSetSlotDouble(vm_, 0, value);
}

void ForeignCall::returnBool(bool value)
{
    wrenSetSlotBool(vm_, 0, value);
}

void ForeignCall::returnStrings(const std::vector<std::string>& values)
{
    wrenEnsureSlots(vm_, 2);
    wrenSetSlotNewList(vm_, 0);
    for (const std::string& v : values) {
        wrenSetSlotBytes(vm_, 1, v.data(), v.size());
        wrenInsertInList(vm_, 0, -1, 1);
    }
}
