#pragma once
// What the fuzz targets that write their input as files share: a private work
// folder (memory-backed when possible, as every input rewrites files) removed
// at exit, writing bytes to a file, and running a step that may fail with the
// engine's own error.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "engine/base/Exception.h"

namespace fuzz {

// The folder for this process's files; `name` goes into its name.
inline const std::string& WorkDir(const char* name) {
    // Never destroyed: the clean-up at exit still needs it.
    static const std::string* dir = [name] {
        std::string pattern = (std::filesystem::is_directory("/dev/shm") ? "/dev/shm/" : "/tmp/") +
                              std::string(name) + "_XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        return new std::string(pattern);
    }();
    static const bool cleanup = [] {
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(*dir, ec);
        });
        return true;
    }();
    (void)cleanup;
    return *dir;
}

inline void Write(const std::string& path, const uint8_t* data, size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

// Runs f; the engine's own errors are expected outcomes.
template <class F>
void Try(F&& f) {
    try {
        f();
    } catch (const EDbfError&) {
    }
}

}  // namespace fuzz
