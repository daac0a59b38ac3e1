/*
 * Prepares price tables in the work folder and caches them by file name. The shipped 200 000-row
 * table is unpacked from gzip once, and any other row count is built from it by cycling its
 * records and renumbering the IDs of the repeats. Callers get a path, or a fresh copy under their
 * own name. It also reads integer pairs from the source folder and reads or resets the process's
 * peak resident memory through procfs.
 */
#include "bench/support/BenchTables.h"

#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

constexpr int kShippedRows = 200000;

fs::path SourceDir() {
    return fs::path(MIRVAK_BENCH_SOURCE);
}

// Little-endian 16-bit value at offset at; the caller must ensure at+1 lies inside s.
uint16_t Word(const std::string& s, size_t at) {
    return static_cast<uint16_t>(static_cast<unsigned char>(s[at]) |
                                 (static_cast<unsigned char>(s[at + 1]) << 8));
}

// Writes count little-endian into header bytes 4 to 7, so header must hold at least 8 bytes.
void PutCount(std::string& header, uint32_t count) {
    for (int i = 0; i < 4; ++i) header[4 + i] = static_cast<char>((count >> (8 * i)) & 0xFF);
}

std::string Unpack(const fs::path& gz) {
    gzFile in = gzopen(gz.c_str(), "rb");
    if (!in) throw std::runtime_error("cannot open " + gz.string());
    std::string out;
    char buf[1 << 16];
    int n;
    while ((n = gzread(in, buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
    gzclose(in);
    // n ends at 0 at the end of the data, or below 0 on a read error, which is only checked after
    // the loop.
    if (n < 0) throw std::runtime_error("cannot unpack " + gz.string());
    return out;
}

void WriteFile(const fs::path& path, const std::string& bytes) {
    fs::path tmp = path;
    tmp += ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out) throw std::runtime_error("cannot write " + tmp.string());
    }
    // Writing under a temporary name and then renaming keeps a half-written file from ever passing
    // the fs::exists checks in BenchPriceTable.
    fs::rename(tmp, path);
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

fs::path BenchWorkDir() {
    fs::path dir(MIRVAK_BENCH_WORK);
    fs::create_directories(dir);
    return dir;
}

fs::path BenchPriceTable(int rows) {
    fs::path path = BenchWorkDir() / ("price_" + std::to_string(rows) + ".dbf");
    if (fs::exists(path)) return path;
    fs::path shipped = BenchWorkDir() / "bench_200k.dbf";
    if (!fs::exists(shipped)) WriteFile(shipped, Unpack(SourceDir() / "bench_200k.dbf.gz"));
    if (rows == kShippedRows) return shipped;

    std::string source = ReadFile(shipped);
    size_t headerLength = Word(source, 8);
    size_t recordLength = Word(source, 10);
    std::string out = source.substr(0, headerLength);
    PutCount(out, static_cast<uint32_t>(rows));
    out.reserve(headerLength + recordLength * static_cast<size_t>(rows) + 1);
    for (int n = 0; n < rows; ++n) {
        // Records wrap around the shipped table: for rows 250 000, n 200 000 copies record 0, and
        // its ID becomes 00000200001.
        size_t from = headerLength + recordLength * static_cast<size_t>(n % kShippedRows);
        out.append(source, from, recordLength);
        if (n >= kShippedRows) {
            char id[12];
            std::snprintf(id, sizeof id, "%011d", n + 1);
            std::memcpy(&out[out.size() - recordLength + 1], id, 11);  // ID is the first field
        }
    }
    out += '\x1A';
    WriteFile(path, out);
    return path;
}

fs::path FreshCopyOfPriceTable(int rows, const std::string& name) {
    fs::path target = BenchWorkDir() / name;
    fs::copy_file(BenchPriceTable(rows), target, fs::copy_options::overwrite_existing);
    return target;
}

std::vector<std::pair<int, int>> ReadBenchPairs(const std::string& fileName) {
    std::ifstream in(SourceDir() / fileName);
    // Reading stops at the first token that is not an integer, and a missing file yields an empty
    // list.
    std::vector<std::pair<int, int>> pairs;
    int a, b;
    while (in >> a >> b) pairs.emplace_back(a, b);
    return pairs;
}

size_t PeakRssKb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        // VmHWM is the peak resident set in kB; stoul skips the leading spaces and stops before
        // the unit. The function returns 0 when the line is absent.
        if (line.rfind("VmHWM:", 0) == 0) return std::stoul(line.substr(6));
    }
    return 0;
}

void ResetPeakRss() {
    // On Linux, writing 5 to clear_refs resets the peak resident-set mark that PeakRssKb reads.
    std::ofstream("/proc/self/clear_refs") << "5";
}
