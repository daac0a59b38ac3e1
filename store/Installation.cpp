/*
 * MakeInstallation checks its options, creates the folder and its subfolders, and proves the
 * folder writable. It then builds each table in turn through TInstallTable: PARAMS and CLIENTS are
 * enciphered with kFixedTableKey, the others are plain. Each table sits in its own block, so it is
 * finished and its dataset destroyed before the next one starts. Afterwards it writes missing
 * report templates and, for the demo, adds the price list and copies the backup tables into "old".
 */
#include "store/Installation.h"

#include <cerrno>
#include <fstream>

#include "common/DateTime.h"
#include "common/Exceptions.h"
#include "common/SystemErrorText.h"
#include "common/FileHelpers.h"
#include "common/FixedFormat.h"
#include "engine/base/Exception.h"
#include "engine/data/DbfDataSet.h"
#include "engine/text/FileNameCase.h"
#include "store/DefaultTemplates.h"
#include "store/DemoSupplier.h"
#include "store/InstallTable.h"
#include "store/LocalTables.h"
#include "store/TableSchemas.h"
#include "store/TagDescription.h"

namespace fs = std::filesystem;

namespace {

const char* const kSubfolders[] = {"orders", "old", "in", "out", "tmp", "images", "openssl"};

// Only entries directly in dir count, and the extension is upper-cased by hand, so "a.dbf" and
// "A.DBF" both match. A missing or unreadable folder yields no entries and gives false.
bool HoldsTables(const fs::path& dir) {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
        std::string ext = entry.path().extension().string();
        for (char& c : ext) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
        if (ext == ".DBF" && entry.is_regular_file(ec)) return true;
    }
    return false;
}

// Fails early, with a clear message, where nothing could be written.
void CheckWritable(const fs::path& dir) {
    const fs::path probe = dir / ".mirvak-write-test";
    {
        std::ofstream out(probe, std::ios::binary | std::ios::trunc);
        if (!out) {
            // The stream may fail without setting errno; EACCES is then reported, so the message
            // still names a cause.
            const int error = errno ? errno : EACCES;
            throw Exception(
                "Папка недоступна для записи: " +
                SystemErrorText(std::error_code(error, std::generic_category()), dir.string()));
        }
    }
    std::error_code ec;
    // The probe is removed with errors ignored, so a leftover probe does not fail the
    // installation.
    fs::remove(probe, ec);
}

void FillParams(TDbfDataSet& params, const TInstallationOptions& options) {
    params.Append();
    params.FieldByName("CLIENT_ID").SetAsInteger(1);
    params.FieldByName("FIRM_NAME").SetAsString(options.demo ? "ООО «Демо-поставщик»" : "");
    params.FieldByName("CONN_MODE").SetAsString("NONE");
    params.FieldByName("CONN_COUNT").SetAsInteger(3);
    params.FieldByName("CONN_PAUSE").SetAsInteger(10);
    params.FieldByName("HTTP_PORT").SetAsInteger(80);
    params.FieldByName("HTTP_SSL").SetAsBoolean(false);
    params.FieldByName("HTTP_REST").SetAsBoolean(true);
    params.FieldByName("DEF_PRICE").SetAsBoolean(true);
    params.FieldByName("DEF_INFO").SetAsBoolean(false);
    params.FieldByName("DEF_ORDERS").SetAsBoolean(true);
    params.FieldByName("DEF_NO_PRC").SetAsBoolean(false);
    params.FieldByName("GET_INFO").SetAsBoolean(options.demo);
    params.FieldByName("AUTO_ORDER").SetAsBoolean(false);
    params.FieldByName("ORDER_CONF").SetAsBoolean(true);
    params.FieldByName("CLEARPRICE").SetAsBoolean(false);
    params.FieldByName("ASCII").SetAsBoolean(true);
    params.FieldByName("NUMB_MASK").SetAsString("cccc-nnnn");
    params.FieldByName("OLD_PERIOD").SetAsInteger(30);
    params.FieldByName("MIN_SUM").SetAsInteger(0);
    params.FieldByName("AUTHORIZE").SetAsBoolean(false);
    if (!options.server.empty()) {
        TServerAddress address;
        // The result is not checked here because MakeInstallation has already refused any address
        // this call rejects.
        ParseServerAddress(options.server, address);
        params.FieldByName("HTTP_HOST").SetAsString(address.host);
        params.FieldByName("HTTP_PORT").SetAsInteger(address.port);
        params.FieldByName("HTTP_SSL").SetAsBoolean(address.ssl);
    }
    if (!options.user.empty()) {
        params.FieldByName("HTTP_NAME").SetAsString(options.user);
        params.FieldByName("HTTP_PASS").SetAsString(options.password);
    }
    params.Post();
}

void FillFirstClient(TDbfDataSet& clients) {
    clients.Append();
    // The first client gets ID 1, the same number FillParams writes as CLIENT_ID.
    clients.FieldByName("ID").SetAsInteger(1);
    clients.FieldByName("NAME").SetAsString("Основной клиент");
    clients.FieldByName("OFFICE_ID").SetAsInteger(0);
    clients.FieldByName("CRYPTPRICE").SetAsBoolean(false);
    clients.FieldByName("FORCOUNT").SetAsInteger(0);
    clients.FieldByName("DELAY").SetAsInteger(0);
    clients.FieldByName("RET_FORCT").SetAsFloat(0);
    clients.FieldByName("PRICE_EXPR").SetAsString("PRICE");
    clients.FieldByName("PRICENAMES").SetAsString("price=Прайс-лист");
    clients.FieldByName("PRICE_NAME").SetAsString("price");
    clients.FieldByName("ORDER_NUMB").SetAsInteger(0);
    clients.Post();
}

// The report templates, each only where the folder has none of that name (a
// supplier's own template stays).
void WriteDefaultTemplates(const fs::path& dir) {
    for (const TDefaultTemplate& entry : DefaultTemplates()) {
        // ResolveFileName finds an existing template in any letter case, so a supplier's file
        // named "ORDER.FRF" also counts as present.
        const fs::path target = ResolveFileName(dir / std::string(entry.name));
        std::error_code ec;
        if (fs::exists(target, ec)) continue;
        std::ofstream out(target, std::ios::binary | std::ios::trunc);
        out.write(entry.bytes.data(), static_cast<std::streamsize>(entry.bytes.size()));
        out.close();
        // The stream is checked after close, so a failed write or flush is raised too.
        if (!out) RaiseOSError(errno ? errno : EIO, target.string());
    }
}

}  // namespace

bool ParseServerAddress(const std::string& url, TServerAddress& address) {
    std::string rest;
    // rfind with position 0 is a prefix test. The scheme sets the default port, which an explicit
    // port replaces below.
    if (url.rfind("http://", 0) == 0) {
        rest = url.substr(7);
        address.ssl = false;
        address.port = 80;
    } else if (url.rfind("https://", 0) == 0) {
        rest = url.substr(8);
        address.ssl = true;
        address.port = 443;
    } else {
        return false;
    }
    const size_t slash = rest.find('/');
    std::string authority = rest.substr(0, slash);
    std::string path = slash == std::string::npos ? "" : rest.substr(slash);
    // The last colon is a port separator only when no ']' follows it. So "[::1]" keeps its colons
    // as host, while "[::1]:8080" still gives port 8080.
    if (const size_t colon = authority.rfind(':');
        colon != std::string::npos && authority.find(']', colon) == std::string::npos) {
        int port = 0;
        // The port must parse and lie in 1..65535; "host:" with an empty port is refused.
        if (!FixedFormat::TryStrToInt(authority.substr(colon + 1), port) || port <= 0 ||
            port > 65535)
            return false;
        address.port = port;
        authority.resize(colon);
    }
    // An empty host, a blank or an '@' (as in "user@host") makes the address invalid.
    if (authority.empty() || authority.find_first_of(" \t@") != std::string::npos) return false;
    if (path == "/") path.clear();
    address.host = authority + path;
    return true;
}

TInstallationReport MakeInstallation(const fs::path& dir, const TInstallationOptions& options) {
    // Every option check comes before the folder is created, so bad options leave the disk
    // untouched.
    if (options.demo && (options.rows < 1 || options.rows > 1000000))
        throw Exception("Число строк прайс-листа должно быть от 1 до 1000000");
    TServerAddress address;
    if (!options.server.empty() && !ParseServerAddress(options.server, address))
        throw Exception("Адрес сервера должен начинаться с http:// или https://: " +
                        options.server);
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) RaiseOSError(ec, dir.string());
    // A folder holding any .DBF file is refused unless force is set; with force, each table is
    // rebuilt in place.
    if (!options.force && HoldsTables(dir))
        throw Exception("В папке " + dir.string() + " уже есть таблицы");
    CheckWritable(dir);
    for (const char* name : kSubfolders) {
        fs::create_directories(ResolveFileName(dir / name), ec);
        if (ec) RaiseOSError(ec, (dir / name).string());
    }

    TInstallationReport report;
    const std::string key(kFixedTableKey);
    {
        TInstallTable params(dir, LocalTables::Params(), TableSchemas::Params(), key);
        FillParams(params.DataSet(), options);
        params.Finish();
    }
    {
        TInstallTable clients(dir, LocalTables::Clients(), TableSchemas::Clients(), key);
        FillFirstClient(clients.DataSet());
        if (options.demo) {
            AddDemoClients(clients.DataSet());
            // The demo folder is as if a first exchange had run and its
            // supplier's message had been read: it is not shown at start,
            // only when the user asks for it or a newer one arrives.
            TDbfDataSet& set = clients.DataSet();
            // The loop covers the first client as well as both demo clients, giving every record
            // today's MESS_DATE.
            for (set.First(); !set.Eof(); set.Next()) {
                set.Edit();
                set.FieldByName("MESS_DATE").SetAsDateTime(Today());
                set.Post();
            }
        }
        clients.Finish();
    }
    // ARCHIV_H and ARCHIV are made empty and unenciphered; only their index tags are added.
    for (const auto& [local, fields] :
         {std::pair{&LocalTables::ArchivH(), &TableSchemas::ArchivH()},
          std::pair{&LocalTables::Archiv(), &TableSchemas::Archiv()}}) {
        TInstallTable table(dir, *local, *fields, "");
        table.Finish();
    }
    {
        TInstallTable filters(dir, LocalTables::Filters(), TableSchemas::Filters(), "");
        if (options.demo) AddDemoFilters(filters.DataSet());
        filters.Finish();
    }
    {
        TInstallTable types(dir, LocalTables::Types(), TableSchemas::Types(), "");
        if (options.demo) AddDemoTypes(types.DataSet());
        types.Finish();
    }
    // Six tables: PARAMS, CLIENTS, ARCHIV_H, ARCHIV, FILTERS and TYPES. The demo's own table count
    // is added below.
    report.tables = 6;
    WriteDefaultTemplates(dir);
    if (options.demo) {
        const TDemoReport demo = MakeDemoPriceList(dir, options);
        report.tables += demo.tables;
        report.priceRows = demo.rows;
        report.images = demo.images;
        report.priceFile = demo.priceFile;
        // As after a first exchange: "old" holds the tables it started from.
        for (const std::string& name : LocalTables::BackupFiles()) {
            const fs::path source = ResolveFileName(dir / name);
            // Backup files absent from the folder are skipped; each copy keeps its on-disk file
            // name inside "old".
            if (fs::exists(source, ec))
                CopyFileTo(source, ResolveFileName(dir / "old") / source.filename(), true, true);
        }
    }
    return report;
}
