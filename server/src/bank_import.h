#pragma once
// Loading a question bank file (the JSON format described in server/README.md) into a store.
#include <filesystem>
#include <string>

#include "store.h"

namespace orbitune::web {

struct ImportSummary {
    int clips = 0;
    int questions = 0;
    int artists = 0;
    int tournaments = 0;
};

// Checks the whole file first, copies the clips' media files (named relative to the bank file)
// into the data folder, then writes everything in one transaction. Throws std::runtime_error
// naming the first problem; nothing is written to the store then.
ImportSummary importBankFile(const std::filesystem::path &bankFile, const std::filesystem::path &dataDir, Store &store);

}  // namespace orbitune::web
