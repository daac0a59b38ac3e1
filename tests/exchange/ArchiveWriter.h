#pragma once
// Archives made by the tests themselves with libarchive's writer: crafted
// names, links, large and highly compressible entries.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace exchange_test {

struct TArchiveItem {
    enum class TType { File, Folder, Symlink };
    std::string name;
    std::string content;  // a file's bytes, or a link's target
    TType type = TType::File;
    // When above zero, the file is this many zero bytes instead of `content`.
    int64_t zeros = 0;
};

// Writes a ZIP archive (names as given, UTF-8 flag set), its entries deflated
// or stored, and encrypted (traditional PKWARE) when a passphrase is given.
void WriteZip(const std::filesystem::path& path, const std::vector<TArchiveItem>& items,
              bool stored = false, const std::string& passphrase = {});

}  // namespace exchange_test
