#include "store/LocalTables.h"

namespace LocalTables {

const TTableSpec& Params() {
    static const TTableSpec spec{"PARAMS.DBF", "", "", {}, {"Params.dbf"}, ""};
    return spec;
}

const TTableSpec& Clients() {
    static const TTableSpec spec{"CLIENTS.DBF",
                                 "CLIENTS.CDX",
                                 "",
                                 {"clients.cdx;id;id;;duplicates;asc",
                                  "clients.cdx;name;name;;duplicates;asc"},
                                 {"Clients.dbf", "Clients.cdx"},
                                 "NAME"};
    return spec;
}

const TTableSpec& ArchivH() {
    static const TTableSpec spec{
        "ARCHIV_H.DBF",
        "ARCHIV_H.CDX",
        "ARCHIV_H.FPT",
        {"archiv_h.cdx;archiv_id;archiv_id;;duplicates;asc",
         "archiv_h.cdx;clients_id;str(clients_id,8)+str(archiv_id,8);;duplicates;desc"},
        {"Archiv_h.dbf", "Archiv_h.fpt", "Archiv_h.cdx"},
        "CLIENTS_ID"};
    return spec;
}

const TTableSpec& Archiv() {
    static const TTableSpec spec{"ARCHIV.DBF",
                                 "ARCHIV.CDX",
                                 "",
                                 {"archiv.cdx;archiv_id;archiv_id;;duplicates;asc"},
                                 {"Archiv.dbf", "Archiv.cdx"},
                                 "ARCHIV_ID"};
    return spec;
}

const TTableSpec& Filters() {
    static const TTableSpec spec{
        "FILTERS.DBF", "FILTERS.CDX", "", {"filters.cdx;id;id;;duplicates;asc"}, {}, "ID"};
    return spec;
}

const TTableSpec& Types() {
    static const TTableSpec spec{
        "TYPES.DBF", "TYPES.CDX", "", {"Types.cdx;type;type;;duplicates;asc"}, {}, "TYPE"};
    return spec;
}

const TTableSpec& Info() {
    static const TTableSpec spec{
        "INFO.DBF", "INFO.CDX", "INFO.FPT", {"info.cdx;id;id;;duplicates;asc"}, {}, "ID"};
    return spec;
}

const std::vector<std::string>& BackupFiles() {
    static const std::vector<std::string> files{"PARAMS.DBF",   "CLIENTS.DBF",  "CLIENTS.CDX",
                                                "ARCHIV.DBF",   "ARCHIV.CDX",   "ARCHIV_H.DBF",
                                                "ARCHIV_H.CDX", "ARCHIV_H.FPT"};
    return files;
}

}  // namespace LocalTables
