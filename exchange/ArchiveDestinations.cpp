/*
 * Decides, from entry names alone, what a received archive may put into place. PriceTableStems
 * builds the upper-cased list of price-table stems. ArchiveDestinationFault checks every unpacked
 * entry against those stems and the fixed table lists. SupplierTableFields and IsPriceTableEntry
 * then classify the entries it let through by the same stems. Every name goes through
 * UpperCaseText, so comparisons ignore letter case.
 */
#include "exchange/ArchiveDestinations.h"

#include <algorithm>
#include <filesystem>

#include "common/PlainFileName.h"
#include "engine/text/TextCase.h"

namespace fs = std::filesystem;

namespace {

// The customer's own tables: never replaced by anything the supplier sends,
// whatever a price-list name says.
constexpr const char* kCustomerTables[] = {"PARAMS", "CLIENTS", "ARCHIV_H", "ARCHIV"};
// Tables the supplier may always send into the data folder, whatever the price lists are named.
constexpr const char* kSupplierTables[] = {"FILTERS", "TYPES", "INFO"};
// Each table may come as its data, index and memo file; the extensions carry the dot, as
// std::filesystem::path::extension gives them.
constexpr const char* kTableFiles[] = {".DBF", ".CDX", ".FPT"};
// The supplier's message to its customers comes with the price list: a page
// or a report template named "message", shown by the program (Ctrl+I).
constexpr const char* kMessageFiles[] = {".FRF", ".HTM", ".HTML"};

// Each list item is upper-cased before the comparison, so a list may hold any case; upper must
// already be upper-cased.
bool Listed(const std::string& upper, const auto& list) {
    return std::any_of(std::begin(list), std::end(list),
                       [&](const auto& item) { return upper == UpperCaseText(item); });
}

// Stem and extension, upper-cased, of a file name.
std::pair<std::string, std::string> StemAndExtension(const std::string& name) {
    const fs::path path(name);
    return {UpperCaseText(path.stem().string()), UpperCaseText(path.extension().string())};
}

// Only these kinds write into the data folder; for any other kind the entries get the name check
// alone.
bool IsDataFolderKind(TUnpackKind kind) {
    return kind == TUnpackKind::PriceList || kind == TUnpackKind::Descriptions;
}

std::string Refusal(const std::string& archiveName, const std::string& entry,
                    const std::string& why) {
    return "Архив " + EscapedName(archiveName) + " отклонен: " + why + " «" + EscapedName(entry) +
           "». Ничего из него не распаковано";
}

}  // namespace

std::vector<std::string> PriceTableStems(const std::vector<std::string>& priceFileNames,
                                         const std::string& archiveName) {
    std::vector<std::string> stems;
    const auto add = [&](const std::string& name) {
        if (!IsPlainFileName(name)) return;
        std::string stem = UpperCaseText(fs::path(name).stem().string());
        // An empty stem or one of the customer's tables is never a price table; a duplicate keeps
        // its first place.
        if (stem.empty() || Listed(stem, kCustomerTables)) return;
        if (std::find(stems.begin(), stems.end(), stem) == stems.end()) stems.push_back(stem);
    };
    for (const std::string& name : priceFileNames) add(name);
    // The archive's own name comes last: "price.zip" adds "PRICE" unless a price list already gave
    // it.
    add(archiveName);
    return stems;
}

std::optional<std::string> ArchiveDestinationFault(TUnpackKind kind, const std::string& archiveName,
                                                   const std::vector<std::string>& priceStems,
                                                   const std::vector<TTreeItem>& items) {
    for (const TTreeItem& item : items) {
        // Each part of the name, folders too, is a plain name.
        size_t start = 0;
        // Splitting with <= makes "a/b" check "a" and "b", and makes a path ending in '/', or an
        // empty one, also check an empty last part.
        while (start <= item.path.size()) {
            const size_t end = std::min(item.path.find('/', start), item.path.size());
            if (const auto fault = PlainFileNameFault(item.path.substr(start, end - start)))
                return Refusal(archiveName, item.path, *fault + ":");
            start = end + 1;
        }
        if (!IsDataFolderKind(kind)) continue;
        // A data-folder archive is flat: a folder entry or any name holding a '/' is refused.
        if (item.folder || item.path.find('/') != std::string::npos)
            return Refusal(archiveName, item.path, "папка или файл в папке");
        const auto [stem, extension] = StemAndExtension(item.path);
        // The supplier's message files are the only entries not bound to a table name.
        if (stem == "MESSAGE" && Listed(extension, kMessageFiles)) continue;
        // The customer's tables are refused even when a price stem names them; "PRICE.CDX" passes
        // when PRICE is a price stem, and "PRICE.TXT" does not.
        const bool supplierTable = !Listed(stem, kCustomerTables) &&
                                   (Listed(stem, kSupplierTables) || Listed(stem, priceStems));
        if (!supplierTable || !Listed(extension, kTableFiles))
            return Refusal(archiveName, item.path, "файл не таблица поставщика");
    }
    return std::nullopt;
}

const std::vector<TRequiredField>* SupplierTableFields(const std::string& entry,
                                                       const std::vector<std::string>& priceStems) {
    const auto [stem, extension] = StemAndExtension(entry);
    if (extension != ".DBF") return nullptr;
    // The fixed supplier tables are tried before the price stems, so a price stem named FILTERS
    // gets FILTERS' fields; IsPriceTableEntry leaves those tables out in the same way.
    if (stem == "FILTERS") return &SupplierFields::Filters();
    if (stem == "TYPES") return &SupplierFields::Types();
    if (stem == "INFO") return &SupplierFields::Info();
    if (Listed(stem, priceStems)) return &SupplierFields::Price();
    return nullptr;
}

bool IsPriceTableEntry(const std::string& entry, const std::vector<std::string>& priceStems) {
    const auto [stem, extension] = StemAndExtension(entry);
    return extension == ".DBF" && !Listed(stem, kSupplierTables) && Listed(stem, priceStems);
}
