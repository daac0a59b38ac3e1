/*
 * Finds the database container that a table's backlink names, reads the long field names the
 * container keeps for that table, and pairs them with the table's stored short names.
 * DecodeBacklink turns the raw backlink area into a path, ContainerFilePath finds that file on
 * disk, ReadContainerFieldNames pulls the table's field names from it, and AssignLongNames
 * attaches them to the descriptors. FieldByLongNamePrefix is the fallback when no container is
 * available: it matches one long name against truncated stored names. Every name comparison
 * ignores ASCII letter case and surrounding padding.
 */
#include "engine/table/DbfContainer.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "engine/base/Exception.h"
#include "engine/table/DbfRecordFile.h"
#include "engine/table/DbfRecordView.h"
#include "engine/text/FileNameCase.h"

namespace {

// Only the ASCII letters a-z are changed, so bytes of other code pages pass through as they are.
std::string Upper(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

// Trailing zero bytes are dropped as well as blanks, because stored names and container text may
// be zero-padded. Leading zeros are kept.
std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.remove_suffix(1);
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    return text;
}

// The error_code overload makes a missing or unreadable path return false instead of throwing.
bool Exists(const std::filesystem::path& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

// This is a case-insensitive prefix test. For example, the stored "CUSTOMER_N" matches
// "customer_name". An empty stored name is rejected, because an empty prefix would match every
// long name.
bool StartsWithName(std::string_view longName, const std::string& stored) {
    const std::string name = Upper(Trimmed(stored));
    return !name.empty() && Upper(longName).compare(0, name.size(), name) == 0;
}

}  // namespace

std::string DecodeBacklink(std::string_view area) {
    // When the area holds no zero byte, find returns npos and substr takes the whole area.
    const size_t end = area.find('\0');
    return std::string(Trimmed(area.substr(0, end)));
}

std::string ContainerFilePath(const std::string& tablePath, std::string_view backlink) {
    if (backlink.empty()) return {};
    std::string relative(backlink);
    std::replace(relative.begin(), relative.end(), '\\', '/');
    const std::filesystem::path folder = std::filesystem::path(tablePath).parent_path();
    const std::filesystem::path named(relative);
    // Only a relative path without a drive colon is tried under the table's folder. For
    // "C:\data\sales.dbc" or an absolute path, the lookup goes straight to "sales.dbc" beside the
    // table.
    if (named.is_relative() && !relative.empty() && relative.find(':') == std::string::npos) {
        const std::filesystem::path path = ResolveFileName(folder / named);
        if (Exists(path)) return path.string();
    }
    const std::filesystem::path beside = ResolveFileName(folder / named.filename());
    return Exists(beside) ? beside.string() : std::string();
}

bool ReadContainerFieldNames(const std::string& containerPath, std::string_view tableName,
                             std::vector<std::string>& names) {
    names.clear();
    try {
        TDbfRecordFile container;
        container.Open(containerPath, true, false);
        const int id = container.FindField("OBJECTID");
        const int parent = container.FindField("PARENTID");
        const int type = container.FindField("OBJECTTYPE");
        const int name = container.FindField("OBJECTNAME");
        // All four columns must exist. Otherwise the file is not read as a container and the table
        // gets no long names.
        if (id < 0 || parent < 0 || type < 0 || name < 0) return false;
        const std::string wanted = Upper(Trimmed(tableName));
        bool found = false;
        double tableId = 0;
        std::vector<std::pair<double, std::string>> fields;
        // FIELD records are collected in this single pass without knowing the table's id yet,
        // because they are filtered by parent id only after the scan. Records starting with '*'
        // are deleted and are skipped.
        container.ForEachRecord([&](int, std::string_view record) {
            if (record.empty() || record[0] == '*') return true;
            TDbfRecordView view(container, const_cast<char*>(record.data()));
            const std::string_view kind = Trimmed(view.GetRaw(type));
            if (Upper(kind) == "TABLE" && Upper(Trimmed(view.GetRaw(name))) == wanted) {
                // If several TABLE records match the name, the id of the last one read wins.
                tableId = view.GetNumber(id);
                found = true;
            } else if (Upper(kind) == "FIELD") {
                fields.emplace_back(view.GetNumber(parent), std::string(Trimmed(view.GetRaw(name))));
            }
            return true;
        });
        if (!found) return false;
        for (auto& [owner, field] : fields) {
            // The parent id is compared by exact equality with the table id. Both values come from
            // GetNumber on the same container, and the container's record order is kept.
            if (owner == tableId) names.push_back(std::move(field));
        }
        return true;
    } catch (const EDbfError&) {
        names.clear();
        return false;
    }
}

void AssignLongNames(std::vector<TDbfField>& fields, const std::vector<std::string>& names) {
    std::vector<TDbfField*> plain;
    for (TDbfField& field : fields) {
        field.longName.clear();
        // System fields such as the null-flags field have no entry in the container, so they are
        // left out of both matching passes.
        if ((field.flags & TDbfField::kFieldSystem) == 0) plain.push_back(&field);
    }
    std::vector<bool> used(names.size(), false);
    // Positional pairing is used only when the counts agree. Even then, each pair must pass the
    // prefix test, so a misordered list falls back to the search below.
    if (plain.size() == names.size()) {
        for (size_t i = 0; i < plain.size(); ++i) {
            if (StartsWithName(names[i], plain[i]->name)) {
                plain[i]->longName = names[i];
                used[i] = true;
            }
        }
    }
    for (TDbfField* field : plain) {
        if (!field->longName.empty()) continue;
        int match = -1;
        for (size_t i = 0; i < names.size(); ++i) {
            if (used[i] || !StartsWithName(names[i], field->name)) continue;
            // A second match sets -2, which marks the name as ambiguous. For example, with
            // "order_date_1" and "order_date_2" both unused, the stored "ORDER_DATE" gets no long
            // name.
            match = match < 0 ? static_cast<int>(i) : -2;
        }
        if (match >= 0) {
            field->longName = names[static_cast<size_t>(match)];
            used[static_cast<size_t>(match)] = true;
        }
    }
}

int FieldByLongNamePrefix(const std::vector<TDbfField>& fields, std::string_view longName) {
    int match = -1;
    for (size_t i = 0; i < fields.size(); ++i) {
        const std::string_view name = Trimmed(fields[i].name);
        // Only stored names of exactly 10 characters can be truncations, and only a longer long
        // name can extend one. Shorter stored names must match by their full name elsewhere.
        if (name.size() != 10 || longName.size() <= name.size()) continue;
        if (!StartsWithName(longName, fields[i].name)) continue;
        match = match < 0 ? static_cast<int>(i) : -2;
    }
    // Both no match (-1) and an ambiguous match (-2) come back as -1.
    return match >= 0 ? match : -1;
}
