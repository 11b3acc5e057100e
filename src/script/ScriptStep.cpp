#include "script/ScriptStep.h"

#include "shell/Shell.h"
#include "state/SaveDatabase.h"

ScriptStep::ScriptStep(Shell* shell) : shell_(shell)
{
    if (!shell_ || !shell_->database || !shell_->database->isOpen()) return;
    database_ = shell_->database.get();
    database_->beginTogether();
}

ScriptStep::~ScriptStep()
{
    // A save replaced meanwhile took what the step had begun with it; one
    // closed meanwhile still ends the step it counts.
    if (database_ && shell_->database.get() == database_) database_->endTogether();
}
