/*
 * Each list is a function-local static built on first call and returned by const reference, so
 * every caller shares one vector. Entries are NAME;T;LEN;DEC strings.
 */
#include "store/TableSchemas.h"

namespace TableSchemas {

const std::vector<std::string>& Params() {
    // The numeric widths hold the ranges SupplierValueFault accepts: CONN_COUNT;N;3 for 1..99,
    // CONN_PAUSE;N;4 for up to 3600, HTTP_PORT;N;5 for 65535 and MIN_SUM;N;9 for 999999999.
    static const std::vector<std::string> fields{
        "CLIENT_ID;N;8;0",  "FIRM_NAME;C;60;0",  "E_MAIL;C;60;0",    "PHONES;C;60;0",
        "CONN_MODE;C;10;0", "RAS_ENTRY;C;60;0",  "DEF_ENTRY;C;60;0", "RAS_NAME;C;30;0",
        "RAS_PASS;C;30;0",  "RAS_DOMAIN;C;30;0", "RAS_PHONE;C;30;0", "CONN_COUNT;N;3;0",
        "CONN_PAUSE;N;4;0", "HTTP_HOST;C;100;0", "HTTP_PORT;N;5;0",  "HTTP_NAME;C;30;0",
        "HTTP_PASS;C;30;0", "HTTP_SSL;L;1;0",    "HTTP_REST;L;1;0",  "SSL_PAS;C;30;0",
        "DEF_PRICE;L;1;0",  "DEF_INFO;L;1;0",    "DEF_ORDERS;L;1;0", "DEF_NO_PRC;L;1;0",
        "GET_INFO;L;1;0",   "AUTO_ORDER;L;1;0",  "ORDER_CONF;L;1;0", "CLEARPRICE;L;1;0",
        "ASCII;L;1;0",      "NUMB_MASK;C;20;0",  "OLD_PERIOD;N;5;0", "PRICE_PASS;C;30;0",
        "MIN_SUM;N;9;0",    "VERSION;C;10;0",    "AUTHORIZE;L;1;0",
    };
    return fields;
}

// No memo fields: a repair restores CLIENTS from its table and index alone.
const std::vector<std::string>& Clients() {
    // ORDER_NUMB;N;8 holds the counter limit of 99999999. RET_FORCT keeps two decimals because its
    // range -999.99..999.99 is the only fractional one; whole-number bounds make
    // SupplierValueFault refuse fractions.
    static const std::vector<std::string> fields{
        "ID;N;8;0",           "NAME;C;60;0",       "ADDRESS;C;100;0",  "PHONES;C;60;0",
        "E_MAIL;C;60;0",      "OFFICE_ID;N;5;0",   "PASSWORD;C;30;0",  "CRYPTPRICE;L;1;0",
        "FORCOUNT;N;6;0",     "DELAY;N;5;0",       "RET_FORCT;N;6;2",  "PRICE_EXPR;C;254;0",
        "PRICENAMES;C;254;0", "PRICE_NAME;C;30;0", "ORDER_NUMB;N;8;0", "MESS_DATE;D;8;0",
        "NO_VISIBLE;L;1;0",   "NO_DELAY;L;1;0",    "NO_RET_FOR;L;1;0",
    };
    return fields;
}

// NOTES is the memo field that keeps ARCHIV_H.FPT with the table.
const std::vector<std::string>& ArchivH() {
    // ARCHIV_ID is the key that Archiv's lines carry, and the data module links ARCHIV to this
    // table through that field.
    static const std::vector<std::string> fields{
        "CLIENTS_ID;N;8;0",  "ARCHIV_ID;N;8;0",   "DATE;D;8;0",   "NUMBER;C;16;0",
        "PRICE_NAME;C;50;0", "PRICE_COMM;C;50;0", "SUM;N;15;2",   "FORCOUNT;N;4;0",
        "POSITIONS;N;6;0",   "CLOSED;L;1;0",      "NOTES;M;10;0",
    };
    return fields;
}

const std::vector<std::string>& Archiv() {
    static const std::vector<std::string> fields{
        "ARCHIV_ID;N;8;0", "ID;C;11;0",      "POSITION;N;8;0", "ORDER;N;6;0",
        "NAME;C;100;0",    "COUNTRY;C;50;0", "PRICE;N;15;2",   "TYPE;N;4;0",
    };
    return fields;
}

// Filters, Types, Info and Price carry every field SupplierFields requires, each of an accepted
// kind, so a table made from them passes SupplierTableFault.
const std::vector<std::string>& Filters() {
    static const std::vector<std::string> fields{"ID;N;4;0", "NAME;C;50;0", "EXPRESSION;C;254;0"};
    return fields;
}

const std::vector<std::string>& Types() {
    static const std::vector<std::string> fields{"TYPE;N;4;0", "FONT_COLOR;N;9;0",
                                                 "BACK_COLOR;N;9;0"};
    return fields;
}

const std::vector<std::string>& Info() {
    static const std::vector<std::string> fields{"ID;C;11;0", "INFO;M;10;0"};
    return fields;
}

// ARTICLE, COMMENTS, PRICE_FL and NEW are not required by SupplierFields::Price, so the check
// ignores them. ID keeps the width of 11 used by Archiv and Info.
const std::vector<std::string>& Price() {
    static const std::vector<std::string> fields{
        "ID;C;11;0",       "ARTICLE;C;25;0", "NAME;C;100;0",   "ORDER;N;6;0", "PRICE;N;15;2",
        "COMMENTS;C;35;0", "BOX;N;6;0",      "BOX_MULT;L;1;0", "TYPE;N;4;0",  "COUNTRY;C;50;0",
        "REST;N;2;0",      "PRICE_FL;N;1;0", "IMAGE;C;30;0",   "NEW;L;1;0",
    };
    return fields;
}

}  // namespace TableSchemas
