/*
 * Checks a supplier DBF in stages and reports the first problem found as a message. It opens the
 * table read-only with the given key, reads its last and first records, compares the file size
 * with what the header promises, then looks up each required field and its kind. A std::exception
 * from opening or reading becomes a "damaged" message instead of leaving the function.
 */
#include "store/SupplierTableCheck.h"

#include <algorithm>

#include "common/Exceptions.h"
#include "engine/data/DbfDataSet.h"
#include "engine/data/TableHandler.h"
#include "engine/table/DbfHeader.h"
#include "engine/table/DbfRecordFile.h"
#include "engine/text/TextCase.h"

namespace {

// "поле должно быть <...>, а не <...>"
std::string KindName(char kind) {
    switch (kind) {
        case 'C':
            return "символьным";
        case 'L':
            return "логическим";
        case 'M':
            return "мемо-полем";
        case 'D':
            return "датой";
        case 'N':
        case 'F':
        case 'I':
        case 'B':
        case 'Y':
            return "числовым";
        default:
            return std::string("типа ") + kind;
    }
}

std::string ExpectedKindName(std::string_view kinds) {
    // A list of several kinds is used only for numbers (kNumber), so it is named as numeric. The
    // kinds string must not be empty.
    return kinds.size() > 1 ? "числовым" : KindName(kinds.front());
}

}  // namespace

std::optional<std::string> SupplierTableFault(const std::filesystem::path& table,
                                              const std::vector<TRequiredField>& fields,
                                              const std::string& key) {
    const std::string name = table.filename().string();
    TDbfDataSet dataSet;
    dataSet.SetDatabaseName(table.parent_path().string());
    dataSet.SetTableName(name);
    dataSet.SetReadOnly(true);
    dataSet.SetEncryptionKey(key);
    try {
        dataSet.Open();
        dataSet.Last();
        dataSet.First();
    } catch (const std::exception& e) {
        return "Таблица " + name + " повреждена: " + e.what();
    }
    // The engine reads as many records as the file holds; a file shorter than
    // its header's count was cut on the way.
    const TDbfHeader& header = dataSet.Handler()->File().Header();
    std::error_code ec;
    const uintmax_t size = std::filesystem::file_size(table, ec);
    // Example: a 520-byte header and 100 records of 200 bytes need 20520 bytes, so a 10520-byte
    // file reports 50 records of 100. The min and max keep the arithmetic sound when the file is
    // shorter than its header or the record length is zero.
    const uintmax_t needed =
        header.headerLength + uintmax_t{header.recordCount} * header.recordLength;
    // When the file size cannot be read, the truncation check is skipped.
    if (!ec && size < needed)
        return "Таблица " + name + " обрезана: в ней " +
               std::to_string((size - std::min<uintmax_t>(size, header.headerLength)) /
                              std::max<uintmax_t>(1, header.recordLength)) +
               " записей из " + std::to_string(header.recordCount);
    const std::vector<TDbfField>& present = dataSet.Handler()->File().Fields();
    for (const TRequiredField& required : fields) {
        const TDbfField* found = nullptr;
        for (const TDbfField& field : present)
            if (SameText(field.name, required.name)) found = &field;
        const std::string fieldName(required.name);
        // The check ends at the first missing or wrongly typed field, so only one fault is
        // reported per call.
        if (!found) return "В таблице " + name + " нет поля " + fieldName;
        if (required.kinds.find(found->type) == std::string_view::npos)
            return "В таблице " + name + " поле " + fieldName + " должно быть " +
                   ExpectedKindName(required.kinds) + ", а не " + KindName(found->type);
    }
    return std::nullopt;
}
