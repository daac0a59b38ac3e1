// Opens arbitrary bytes as a compound index file and walks every tag both
// ways, seeks in it and runs the checker. Only "Index file %s is corrupted"
// (or another EDbfError) may come out; no crash, no endless walk.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "engine/index/CdxChecker.h"
#include "engine/index/CdxFile.h"
#include "engine/index/CdxTag.h"
#include "engine/base/Exception.h"

namespace {

const std::string& ScratchPath() {
    static const std::string path = (std::filesystem::temp_directory_path() /
                                     ("cdx_open_fuzz_" + std::to_string(getpid()) + ".cdx"))
                                        .string();
    return path;
}

void Walk(TCdxTag& tag) {
    // The engine bounds every walk by the file's size; this only guards the
    // harness against a bound that does not hold.
    size_t steps = 0;
    for (bool ok = tag.First(); ok && steps < 1000000; ok = tag.Next()) ++steps;
    if (steps >= 1000000) __builtin_trap();
    steps = 0;
    for (bool ok = tag.Last(); ok && steps < 1000000; ok = tag.Prior()) ++steps;
    if (steps >= 1000000) __builtin_trap();
    tag.SeekKey("A", false, true);
    tag.SeekKey(std::string(8, '\x80'), true, false);
    tag.KeyCount();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& path = ScratchPath();
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    } else {
        return 0;
    }
    try {
        TCdxFile file(path);
        file.Open(false, false, nullptr);
        CheckCdxTag(file.StructuralTag(), nullptr);
        for (int i = 0; i < file.TagCount(); ++i) CheckCdxTag(file.Tag(i), nullptr);
        Walk(file.StructuralTag());
        for (int i = 0; i < file.TagCount(); ++i) Walk(file.Tag(i));
    } catch (const EDbfError&) {
    }
    return 0;
}
