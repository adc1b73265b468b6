#pragma once
// Filling a new data folder with the generated demo catalogue, so that local play works offline.
#include <filesystem>
#include <optional>

#include "store.h"

namespace orbitune::web {

inline constexpr const char *kDatabaseFile = "orbitune-web.sqlite";
inline constexpr const char *kDemoBankFile = "demo-bank.json";

// A data folder without a database has no catalogue yet.
bool catalogueMissing(const std::filesystem::path &dataDir);

// Runs the demo clip generator, which writes its clips and bank into dataDir.
// Throws std::runtime_error on failure.
void generateDemoClips(const std::filesystem::path &dataDir);

// Imports a generated catalogue (its bank and media) from catalogueDir, which may be dataDir itself.
void importDemoCatalogue(const std::filesystem::path &catalogueDir, const std::filesystem::path &dataDir, Store &store);

}  // namespace orbitune::web
