#pragma once

class SaveDatabase;
class Shell;

// One step of the story: a script call from a timer, a watcher, a command,
// a page or a key. While a ScriptStep lives, the save's writes go together,
// so the step goes into the save whole (its mark with everything it makes)
// or not at all, and a step cut off by a kill runs again. Steps inside a
// step join it. Nothing is done without an open save.
class ScriptStep {
public:
    explicit ScriptStep(Shell* shell);
    ~ScriptStep();
    ScriptStep(const ScriptStep&) = delete;
    ScriptStep& operator=(const ScriptStep&) = delete;

private:
    Shell* shell_ = nullptr;
    SaveDatabase* database_ = nullptr;  // the save the step began in
};
