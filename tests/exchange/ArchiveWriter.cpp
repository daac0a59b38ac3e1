/*
 * Builds ZIP archives for tests with libarchive. The format and options are set first, then the
 * file is opened, then a header and data are written for each item, and finally the archive is
 * closed. Any libarchive error becomes a std::runtime_error that carries the library's message,
 * and the writer handle is freed on both the normal path and the error path.
 */
#include "ArchiveWriter.h"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <stdexcept>

#include "exchange/Utf8Locale.h"

namespace exchange_test {

namespace {

// ARCHIVE_WARN is also below ARCHIVE_OK, so warnings throw as well.
void Check(archive* a, int result) {
    if (result < ARCHIVE_OK) {
        const char* text = archive_error_string(a);
        throw std::runtime_error(std::string("archive writer: ") + (text ? text : "?"));
    }
}

}  // namespace

void WriteZip(const std::filesystem::path& path, const std::vector<TArchiveItem>& items,
              bool stored, const std::string& passphrase) {
    // Kept until the function returns, so its effect covers every call below.
    TUtf8LocaleScope utf8;
    archive* a = archive_write_new();
    try {
        Check(a, archive_write_set_format_zip(a));
        Check(a, archive_write_set_options(
                     a, stored ? "zip:compression=store,zip:hdrcharset=UTF-8"
                               : "zip:compression=deflate,zip:hdrcharset=UTF-8"));
        if (!passphrase.empty()) {
            Check(a, archive_write_set_options(a, "zip:encryption=zipcrypt"));
            Check(a, archive_write_set_passphrase(a, passphrase.c_str()));
        }
        // Opened only after the format, options and passphrase are set.
        Check(a, archive_write_open_filename(a, path.c_str()));
        for (const TArchiveItem& item : items) {
            archive_entry* entry = archive_entry_new();
            archive_entry_set_pathname_utf8(entry, item.name.c_str());
            // A fixed timestamp instead of the clock.
            archive_entry_set_mtime(entry, 1136073600, 0);  // 1.1.2006
            switch (item.type) {
                case TArchiveItem::TType::File:
                    archive_entry_set_filetype(entry, AE_IFREG);
                    archive_entry_set_perm(entry, 0644);
                    // The header declares the size before any data; a zero-filled entry uses its
                    // zeros count instead of its content length.
                    archive_entry_set_size(entry, item.zeros > 0
                                                      ? item.zeros
                                                      : static_cast<int64_t>(item.content.size()));
                    break;
                case TArchiveItem::TType::Folder:
                    archive_entry_set_filetype(entry, AE_IFDIR);
                    archive_entry_set_perm(entry, 0755);
                    break;
                case TArchiveItem::TType::Symlink:
                    archive_entry_set_filetype(entry, AE_IFLNK);
                    archive_entry_set_perm(entry, 0777);
                    archive_entry_set_symlink_utf8(entry, item.content.c_str());
                    break;
            }
            const int result = archive_write_header(a, entry);
            // The entry is freed before Check, so it is not leaked when Check throws.
            archive_entry_free(entry);
            Check(a, result);
            // Folders and links carry no data after their header.
            if (item.type != TArchiveItem::TType::File) continue;
            if (item.zeros > 0) {
                // Zeros are written in pieces of at most one mebibyte, so a huge entry needs no
                // buffer of its full size.
                const std::string block(1 << 20, '\0');
                for (int64_t left = item.zeros; left > 0;) {
                    const size_t piece = static_cast<size_t>(std::min<int64_t>(left, block.size()));
                    // A failed write is turned into an exception that carries libarchive's own
                    // error text.
                    if (archive_write_data(a, block.data(), piece) < 0) Check(a, ARCHIVE_FATAL);
                    left -= static_cast<int64_t>(piece);
                }
            } else if (!item.content.empty() &&
                       archive_write_data(a, item.content.data(), item.content.size()) < 0) {
                Check(a, ARCHIVE_FATAL);
            }
        }
        // Closing writes the rest of the archive, and a failure there is reported too.
        Check(a, archive_write_close(a));
    } catch (...) {
        // Frees the handle and rethrows, so the caller sees the original error.
        archive_write_free(a);
        throw;
    }
    archive_write_free(a);
}

}  // namespace exchange_test
