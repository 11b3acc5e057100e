#pragma once

#include <cstdint>
#include <string>

#include "state/MailStore.h"

class ConfinedRoot;
class SaveDatabase;

// The files the scripts read: script sources, imported modules, mail text
// files, SQL seed files and installation assets, all below the working
// folder and bounded in size before they are read.
namespace ScriptFiles {

constexpr std::uint64_t kMaxScriptBytes = 8ull * 1024 * 1024;
constexpr std::uint64_t kMaxAssetBytes = 32ull * 1024 * 1024;

// The installation's "assets" folder and its "scripts" folder.
const ConfinedRoot& installation();
const ConfinedRoot& scripts();

// The whole file as text; false (and nothing read) when it is missing,
// refused or too large. A missing file writes nothing.
bool read(const ConfinedRoot& root, const std::string& path, std::uint64_t maxBytes, std::string& out);
// The same for a file of the installation named from the working folder
// ("assets/..."). Everything scripts may read lies in the assets folder,
// which may itself be a link (a build tree links the source's); a path
// outside it is refused with one line.
bool readInstalled(const std::string& path, std::uint64_t maxBytes, std::string& out);

// Runs an SQL seed file of the installation on the save; false when the file
// cannot be read or the SQL fails.
bool runSeed(SaveDatabase& db, const std::string& path);

// A mail text file: header lines ("From: ", "To: ", "Subject: ", "Date: ")
// up to the first empty line, then the body with its leading empty lines
// dropped. Carriage returns before line feeds are ignored.
Email parseMailText(const std::string& text);
// The same for a file of the installation; all empty when it cannot be read.
Email parseMailFile(const std::string& path);

} // namespace ScriptFiles
