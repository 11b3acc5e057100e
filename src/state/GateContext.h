#pragma once

#include <string>

class Registry;
class SaveDatabase;

// What a gate expression is judged against: the registry and the save are
// read live, the session and the clock values are a snapshot taken by
// whoever builds the context for a batch of evaluations.
struct GateContext {
    Registry* registry = nullptr;
    int session = 1;
    float elapsedSeconds = 0.f;
    int hour = 0;
    int minute = 0;
    std::string date;                 // the machine's "YYYY-MM-DD"; empty when not known
    SaveDatabase* database = nullptr; // null while no save is open
};

// The value of a whole gate expression; the empty expression is true. A gate
// that looks malformed (unknown condition, missing operator or number) writes
// one "[gate] " line to standard error the first time it is seen; its
// unreadable parts count as the language defines them (an unknown atom is false).
bool evaluateGate(const std::string& expression, const GateContext& context);

// The value of one atom, without "|", "&" or "!" handling.
bool evaluateGateAtom(const std::string& atom, const GateContext& context);
