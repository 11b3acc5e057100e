#pragma once

// Where tests may write: the build folder or a scratch folder, never the
// source tree the tests run in.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <unistd.h>

namespace testpaths {

// A writable scratch folder for files made by tests.
inline std::string scratchDir()
{
    std::string dir = ::testing::TempDir();
    if (!dir.empty() && dir.back() != '/')
        dir += '/';
    return dir;
}

// A path in the scratch folder private to this process (CTest runs test
// cases in parallel processes).
inline std::string scratchFile(const std::string& name)
{
    return scratchDir() + "vh" + std::to_string(::getpid()) + "_" + name;
}

// The build folder (VH_BUILD_DIR, set by CTest), else the scratch folder.
inline std::string buildDir()
{
    const char* env = std::getenv("VH_BUILD_DIR");
    if (env && *env)
        return std::string(env) + "/";
    return scratchDir();
}

} // namespace testpaths
