/*
 * Checks the file and tag names, creates or opens the compound index, adds one tag built from the
 * source's records, then closes the file.
 */
#include "engine/index/CdxAddIndexTag.h"

#include <filesystem>
#include <system_error>

#include "engine/index/CdxFile.h"
#include "engine/base/Exception.h"
#include "engine/base/MessageFormat.h"

namespace fs = std::filesystem;

void AddIndexTag(const std::string& fileName, const std::string& tagName,
                 const std::string& keyExpression, const std::string& forExpression,
                 bool duplicatesAllowed, bool descending, bool shared, TIndexKeyCompiler& compiler,
                 TIndexRecordSource& source) {
    fs::path path(fileName);
    // A bare name such as "orders" becomes "orders.ndx" and is then refused below.
    if (!path.has_extension()) path += ".ndx";
    std::string extension = path.extension().string();
    for (char& c : extension) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    if (extension != ".CDX") {
        throw EDbfError(FormatMessage("Could not create file %s", path.string().c_str()));
    }
    if (TCdxFile::NormalizeTagName(tagName).empty()) {
        throw EDbfError(FormatMessage("Cannot find index tag %s", tagName.c_str()));
    }
    TCdxFile file(path.string());
    std::error_code ec;
    const auto size = fs::file_size(path, ec);
    // A missing file sets ec, so it is created new, just like a file of 512 bytes or fewer.
    if (ec || size <= 512) {
        file.Create();
    } else {
        // The other tags' expressions are not needed, so a tag whose
        // expression no longer compiles can still be replaced.
        file.Open(shared, true, nullptr);
    }
    // The file takes a "unique" flag, which is the inverse of duplicatesAllowed.
    file.AddTag(tagName, keyExpression, forExpression, !duplicatesAllowed, descending, compiler,
                source);
    file.Close();
}
