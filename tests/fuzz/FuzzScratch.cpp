// SPDX-License-Identifier: GPL-3.0-or-later
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <unistd.h>

#include "FuzzTargets.h"

namespace fs = std::filesystem;

const std::string& FuzzScratchFolder()
{
    // Never destroyed: the clean-up at exit runs after static destructors.
    static const std::string& folder = *new std::string([] {
        std::error_code error;
        fs::path base = fs::is_directory("/dev/shm", error) ? fs::path("/dev/shm") : fs::temp_directory_path();
        fs::path path = base / ("korvan-fuzz-" + std::to_string(::getpid()));
        fs::create_directories(path);
        std::atexit([] {
            std::error_code ignored;
            fs::remove_all(FuzzScratchFolder(), ignored);
        });
        return path.string();
    }());
    return folder;
}

void FuzzFinding(const std::string& what)
{
    std::cerr << "fuzz finding: " << what << std::endl;
    std::abort();
}
