#ifndef TESTS_E2E_SHELF_TEST_SUPPORT_H
#define TESTS_E2E_SHELF_TEST_SUPPORT_H

// What the shelf tests share: the shelf file of a test home, archives and
// shelf files of a test's own making, and a run of the shelf's commands.
#include "E2eHarness.h"

#include <Message.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace ShelfTest {

constexpr int kWait = 15000;
constexpr const char* kMonitorSignature = "application/x-vnd.Dravik-Sorvane";

inline std::string ShelfPath(const E2e::TestHome& home) {
    return home.ConfigHome() + "/Shelf_replicants";
}

inline std::string ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

inline std::string Flattened(const BMessage& message) {
    std::string bytes(size_t(message.FlattenedSize()), '\0');
    message.Flatten(bytes.data(), ssize_t(bytes.size()));
    return bytes;
}

// An archive that asks for class from the image registered for signature.
inline std::string ArchiveBytes(const char* className, const char* signature) {
    BMessage archive;
    archive.AddString("class", className);
    archive.AddString("add_on", signature);
    return Flattened(archive);
}

inline std::string Uint32Bytes(uint32_t value) {
    std::string bytes;
    for (int i = 0; i < 4; i++)
        bytes += char((value >> (8 * i)) & 0xff);
    return bytes;
}

// The head of a shelf file, then records of a length and the bytes.
inline std::string ShelfHeader() {
    return "SHLF" + Uint32Bytes(1);
}
inline std::string Record(const std::string& bytes) {
    return Uint32Bytes(uint32_t(bytes.size())) + bytes;
}

inline std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The test's environment with the home's folders, the LM78 driver on its
// simulated chip, and no display.
inline std::vector<std::string> Environment(const E2e::TestHome& home) {
    std::vector<std::string> env;
    for (char** entry = environ; *entry != nullptr; entry++) {
        const std::string text = *entry;
        bool replaced = false;
        for (const char* name :
             {"DISPLAY=", "HOME=", "XDG_CONFIG_HOME=", "XDG_RUNTIME_DIR=", "LM78_SOURCE="})
            replaced = replaced || text.rfind(name, 0) == 0;
        if (!replaced)
            env.push_back(text);
    }
    env.push_back("HOME=" + home.Home());
    env.push_back("XDG_CONFIG_HOME=" + home.ConfigHome());
    env.push_back("XDG_RUNTIME_DIR=" + home.RuntimeDir());
    env.push_back("LM78_SOURCE=simulated");
    return env;
}

// The same under an X server.
inline std::vector<std::string> Environment(const E2e::TestHome& home, const E2e::XServer& server) {
    std::vector<std::string> env = Environment(home);
    env.push_back("DISPLAY=" + server.Name());
    return env;
}

struct Result {
    int status;
    std::string out;
    std::string err;
};

// One shelf command to its end.
inline Result RunShelf(const std::vector<std::string>& arguments,
                       const std::vector<std::string>& env) {
    std::vector<std::string> argv = {SHELF_PROGRAM};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    E2e::Process shelf(argv, env);
    const int status = shelf.Wait(kWait);
    return {status, shelf.Stdout(), shelf.Stderr()};
}

} // namespace ShelfTest

#endif // TESTS_E2E_SHELF_TEST_SUPPORT_H
