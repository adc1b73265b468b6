/*
 * Produces the demo catalogue with a separate generator program and loads the result through
 * importBankFile. generateDemoClips starts the program as a child process and blocks until it
 * ends. importDemoCatalogue needs the finished bank file, so generation must have succeeded in
 * that folder first.
 */
#include "demo_catalogue.h"

#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <string>

#include "bank_import.h"

namespace orbitune::web {
namespace {

namespace fs = std::filesystem;

constexpr const char *kGeneratorName = "orbitune-democlips";

// Next to the server first (an installed layout), then where the build put it.
fs::path findGenerator() {
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        const fs::path beside = self.parent_path() / kGeneratorName;
        if (fs::is_regular_file(beside, ec)) return beside;
    }
#ifdef ORBITUNE_DEMOCLIPS_GENERATOR
    if (fs::is_regular_file(ORBITUNE_DEMOCLIPS_GENERATOR, ec)) return ORBITUNE_DEMOCLIPS_GENERATOR;
#endif
    throw std::runtime_error(std::string("the demo clip generator ") + kGeneratorName + " was not found");
}

}  // namespace

// Looks only for the database file; clips or a bank already in the folder do not count.
bool catalogueMissing(const fs::path &dataDir) { return !fs::exists(dataDir / kDatabaseFile); }

void generateDemoClips(const fs::path &dataDir) {
    // Both strings are built before the fork, so the child has nothing to allocate before it calls
    // execl.
    const std::string generator = findGenerator().string();
    const std::string out = dataDir.string();
    const pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("cannot start the demo clip generator");
    if (pid == 0) {
        // Its progress goes to our stderr; stdout stays ours alone.
        dup2(STDERR_FILENO, STDOUT_FILENO);
        execl(generator.c_str(), generator.c_str(), "--out", out.c_str(), static_cast<char *>(nullptr));
        // Reached only when execl fails. _exit skips the parent's exit handlers and buffered
        // output, which the child holds as copies; the parent sees 127 and throws.
        _exit(127);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        // A signal can interrupt the wait while the child is still running, so EINTR means waiting
        // again.
        if (errno != EINTR) throw std::runtime_error("lost the demo clip generator");
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("the demo clip generator failed");
}

void importDemoCatalogue(const fs::path &catalogueDir, const fs::path &dataDir, Store &store) {
    importBankFile(catalogueDir / kDemoBankFile, dataDir, store);
}

}  // namespace orbitune::web
