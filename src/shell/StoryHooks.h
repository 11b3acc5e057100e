#pragma once

#include <string>

#include "apps/TerminalCommands.h"

// What the shell asks of the story's scripts: the commands it hands to every
// terminal it opens, and word that a mail has been read. The script engine
// provides it at start-up.
class StoryHooks : public TerminalCommands {
public:
    virtual void onMailRead(const std::string& mailId) = 0;
};
