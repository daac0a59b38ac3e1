#pragma once
// The file headers of a RAR archive (RAR 4 and RAR 5), read only as far as the
// unpacker needs them: libarchive leaves the checksum of stored RAR entries
// unchecked and does not hand the stored checksum on, so the unpacker takes
// it from here and checks the data itself.
//
// Headers come in archive order, one per file header (service and comment
// headers are skipped), which is the order in which libarchive gives the
// entries. Encrypted headers, multi-volume parts and anything malformed make
// the read fail: the caller then refuses the archive rather than unpack data
// it cannot check.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

struct TRarFileHeader {
    bool directory = false;
    bool stored = false;    // data kept without compression
    bool sizeKnown = true;  // false: RAR 5 "unknown unpacked size"
    uint64_t unpackedSize = 0;
    bool hasCrc = false;  // RAR 5 may carry a BLAKE2 hash instead
    uint32_t crc = 0;     // CRC-32 of the unpacked data
};

// The file headers of the archive; nullopt when they cannot be read. At most
// maxHeaders are read (more fail the read), so a crafted archive cannot make
// the list grow without bound.
std::optional<std::vector<TRarFileHeader>> ReadRarFileHeaders(const std::filesystem::path& archive,
                                                              size_t maxHeaders);
