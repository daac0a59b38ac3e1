/*
 * Describes each local table once, as a function-local constant built on the first call and
 * returned by reference from then on, so every caller shares one instance. Each initializer gives,
 * in order: table file, index file, memo file, tag descriptions, files a repair restores, and
 * active tag.
 */
#include "store/LocalTables.h"

namespace LocalTables {

const TLocalTable& Params() {
    // PARAMS has no index and no tags, so its dataset stays in natural order and a repair brings
    // back only the table.
    static const TLocalTable table{"PARAMS.DBF", "", "", {}, {"Params.dbf"}, ""};
    return table;
}

const TLocalTable& Clients() {
    static const TLocalTable table{
        "CLIENTS.DBF",
        "CLIENTS.CDX",
        "",
        {"clients.cdx;id;id;;duplicates;asc", "clients.cdx;name;name;;duplicates;asc"},
        {"Clients.dbf", "Clients.cdx"},
        "NAME"};
    return table;
}

const TLocalTable& ArchivH() {
    // The second tag joins two numbers padded to 8 places each, so one client's rows sort
    // together. Because the tag is descending, higher archive numbers come first within each
    // client.
    static const TLocalTable table{
        "ARCHIV_H.DBF",
        "ARCHIV_H.CDX",
        "ARCHIV_H.FPT",
        {"archiv_h.cdx;archiv_id;archiv_id;;duplicates;asc",
         "archiv_h.cdx;clients_id;str(clients_id,8)+str(archiv_id,8);;duplicates;desc"},
        {"Archiv_h.dbf", "Archiv_h.fpt", "Archiv_h.cdx"},
        "CLIENTS_ID"};
    return table;
}

const TLocalTable& Archiv() {
    static const TLocalTable table{"ARCHIV.DBF",
                                   "ARCHIV.CDX",
                                   "",
                                   {"archiv.cdx;archiv_id;archiv_id;;duplicates;asc"},
                                   {"Archiv.dbf", "Archiv.cdx"},
                                   "ARCHIV_ID"};
    return table;
}

const TLocalTable& Filters() {
    static const TLocalTable table{
        "FILTERS.DBF", "FILTERS.CDX", "", {"filters.cdx;id;id;;duplicates;asc"}, {}, "ID"};
    return table;
}

const TLocalTable& Types() {
    static const TLocalTable table{
        "TYPES.DBF", "TYPES.CDX", "", {"Types.cdx;type;type;;duplicates;asc"}, {}, "TYPE"};
    return table;
}

const TLocalTable& Info() {
    static const TLocalTable table{
        "INFO.DBF", "INFO.CDX", "INFO.FPT", {"info.cdx;id;id;;duplicates;asc"}, {}, "ID"};
    return table;
}

// Lists PARAMS, CLIENTS, ARCHIV and ARCHIV_H with their index and memo files; FILTERS, TYPES and
// INFO are not copied.
const std::vector<std::string>& BackupFiles() {
    static const std::vector<std::string> files{"PARAMS.DBF",   "CLIENTS.DBF", "CLIENTS.CDX",
                                                "ARCHIV.DBF",   "ARCHIV.CDX",  "ARCHIV_H.DBF",
                                                "ARCHIV_H.CDX", "ARCHIV_H.FPT"};
    return files;
}

}  // namespace LocalTables
