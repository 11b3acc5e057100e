#pragma once

#include <string>

class Shell;

// Runs the story scripts in one script VM and installs the hooks through
// which the rest of the game reaches them.
//
// Minimal stand-in: no VM is created; it only keeps the shell and the error
// text so that start-up, the frame and shutdown can call it.
class ScriptEngine {
public:
    explicit ScriptEngine(Shell& shell);
    ScriptEngine(const ScriptEngine&) = delete;
    ScriptEngine& operator=(const ScriptEngine&) = delete;
    ~ScriptEngine();

    // Deferred registry-watcher calls, then due script timers; none yet.
    void update(float dt);
    // A mail was marked read (the shell's mailbox hook); nothing yet.
    void onMailRead(const std::string& id);

    Shell& shell;
    std::string errorText;   // the error of the last failed run
};
