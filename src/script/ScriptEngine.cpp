#include "script/ScriptEngine.h"

ScriptEngine::ScriptEngine(Shell& shell_) : shell(shell_)
{
}

ScriptEngine::~ScriptEngine() = default;

void ScriptEngine::update(float)
{
}

void ScriptEngine::onMailRead(const std::string&)
{
}
