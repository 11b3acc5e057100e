#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "state/MailStore.h"
#include "state/Registry.h"
#include "state/SaveDatabase.h"
#include "state/VirtualFS.h"

// What applications use of the running game: the open save and the stores
// kept in it, the desktop's clipboard and the play time. The shell provides
// it and hands it to every application through the AppManager.
class AppHost {
public:
    AppHost() = default;
    AppHost(const AppHost&) = delete;
    AppHost& operator=(const AppHost&) = delete;
    virtual ~AppHost() = default;

    // Seconds of play since the session started; the clock's, not the wall's.
    virtual float elapsedSeconds() const = 0;

    std::unique_ptr<SaveDatabase> database;   // null while no save is open
    Registry registry;
    VirtualFS vfs;
    MailStore mailStore;
    std::int32_t clipboardMode = 0;           // 0 empty, 1 cut, 2 copy
    std::string clipboardPath;                // VirtualFS path of the cut or copied entry
};
