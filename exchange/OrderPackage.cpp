/*
 * Builds the package of the order open in the data module, in two steps. First it reads the
 * order's lines with a quantity above zero into memory and restores the cursor. Next it copies the
 * order's own settings file into the folder, adds the client, archive and total keys to the copy
 * and syncs it to disk. Last it creates a FoxPro 2 table of the remembered lines there, closes it
 * and syncs it. The settings need the line count before the table exists, which is why the lines
 * are read once up front.
 */
#include "exchange/OrderPackage.h"

#include "common/DataSetHelpers.h"
#include "common/FileHelpers.h"
#include "common/FixedFormat.h"
#include "common/IniFile.h"
#include "engine/base/Exception.h"
#include "engine/data/CreateDbfDataSet.h"
#include "engine/data/DbfDataSet.h"
#include "store/DModule.h"

namespace fs = std::filesystem;

// Built once on the first call; the returned reference stays valid for the program's life, and the
// table's columns are created in this order.
const std::vector<std::string>& OrderPackageFields() {
    static const std::vector<std::string> fields{"ID;C;11;0", "POSITION;N;5;0", "ORDER;N;6;0",
                                                 "PRICE;N;15;2", "TYPE;N;4;0"};
    return fields;
}

namespace {

// The current client's fields that travel with the order.
void WriteClient(TDM& dm, TIniFile& ini) {
    // Reads whatever record of hdsClients is current, so the written client is the order's client
    // only when the caller has made it current.
    TDataSet& client = dm.hdsClients;
    ini.WriteInteger("Options", "ClientId", client.FieldByName("ID").AsInteger());
    ini.WriteInteger("Options", "OfficeId", client.FieldByName("OFFICE_ID").AsInteger());
    ini.WriteString("Options", "ClientName", client.FieldByName("NAME").AsString());
    ini.WriteString("Options", "Address", client.FieldByName("ADDRESS").AsString());
    ini.WriteString("Options", "Phones", client.FieldByName("PHONES").AsString());
    ini.WriteString("Options", "EMail", client.FieldByName("E_MAIL").AsString());
    ini.WriteInteger("Options", "Forcount", client.FieldByName("FORCOUNT").AsInteger());
    ini.WriteInteger("Options", "Delay", client.FieldByName("DELAY").AsInteger());
}

}  // namespace

TOrderPackage BuildOrderPackage(TDM& dm, const fs::path& folder, int32_t archivId) {
    const std::string number = dm.CurrentOrder();
    // A missing order number or an inactive order table stops the build before any file is
    // touched.
    if (number.empty() || !dm.hdsOrder.Active()) throw Exception("Заказ не открыт");
    TDbfDataSet& order = dm.hdsOrder;
    PostOrCancel(order);

    // The ordered lines, read once: the settings need their count and sum
    // before the table is built.
    struct TLine {
        std::string id;
        int32_t position, quantity, type;
        double price;
    };
    std::vector<TLine> lines;
    double sum = 0;
    {
        // The disabled controls and the bookmark both cover only this block, so the walk below is
        // not shown and the cursor returns before the table is built.
        TControlsDisabled disabled(order);
        const TBookmark mark = order.GetBookmark();
        TField& id = order.FieldByName("ID");
        TField& quantity = order.FieldByName("ORDER");
        TField& type = order.FieldByName("TYPE");
        // PRICE_FOR is used when the order table has it; otherwise PRICE is used.
        TField* price = order.FindField("PRICE_FOR");
        if (!price) price = &order.FieldByName("PRICE");
        for (order.First(); !order.Eof(); order.Next()) {
            const int32_t q = quantity.AsInteger();
            // Zero and negative quantities are skipped, so they count neither in positions nor in
            // the table.
            if (q <= 0) continue;
            // position is the row's record number in the order table, not its index in the
            // package: ordered rows 2 and 5 give positions 2 and 5.
            lines.push_back({id.AsString(), order.RecNo(), q, type.AsInteger(), price->AsFloat()});
            sum += q * lines.back().price;
        }
        // An empty bookmark means there was no record to return to, so the cursor is left at the
        // end.
        if (!mark.empty()) order.GotoBookmark(mark);
    }

    TOrderPackage package;
    package.positions = static_cast<int>(lines.size());
    // The order's own total, as its window shows it.
    package.sum = dm.OrderSumTotal();

    // The settings: the order's own file with the keys of the package.
    package.settings = folder / (number + ".ini");
    // The copy is made first, so every key not rewritten below keeps the order's own value.
    const fs::path own = dm.OrderSettingsFile(number);
    CopyFileTo(own, package.settings, true, true);
    {
        // ownIni is opened only to read the price keys; every write goes to the copy in ini.
        TIniFile ownIni(own);
        TIniFile ini(package.settings);
        WriteClient(dm, ini);
        ini.WriteInteger("Options", "ArchivId", archivId);
        ini.WriteString("Options", "OrderNumber", number);
        ini.WriteString("Options", "PriceName", ownIni.ReadString("Options", "PriceName"));
        ini.WriteString("Options", "PriceDate", ownIni.ReadString("Options", "PriceDate"));
        ini.WriteString("Options", "PriceComm", ownIni.ReadString("Options", "PriceComm"));
        ini.WriteString("Options", "Sum", FixedFormat::FloatToStr(package.sum));
        ini.WriteString("Options", "Positions", FixedFormat::IntToStr(package.positions));
        // Nothing reaches the file until UpdateFile, so the FileName read after it names the file
        // that was actually written.
        ini.UpdateFile();
        package.settings = ini.FileName();
    }
    // The settings reach the disk before the table is created.
    SyncFileToDisk(package.settings);

    // The table.
    package.table = folder / (number + ".dbf");
    TDbfDataSet send;
    send.SetDatabaseName(folder.string());
    send.SetTableName(package.table.filename().string());
    // The table is opened exclusively and flushed on every change, and its text is translated when
    // PARAMS.ASCII is true.
    send.SetExclusive(true);
    send.SetAutoFlush(true);
    send.SetTranslateASCII(dm.hdsParams.FieldByName("ASCII").AsBoolean());
    TCreateDbfDataSet create;
    create.CreateFields = OrderPackageFields();
    create.DBFType = TDbfTypes::FoxPro2;
    // An existing table of the same name is replaced rather than causing a failure.
    create.AutoOverwrite = true;
    create.DBFTable = &send;
    create.BuildTable();
    try {
        TField& id = send.FieldByName("ID");
        TField& position = send.FieldByName("POSITION");
        TField& quantity = send.FieldByName("ORDER");
        TField& price = send.FieldByName("PRICE");
        TField& type = send.FieldByName("TYPE");
        // Lines are appended in the order they were read, so the table follows the order table's
        // cursor order.
        for (const TLine& line : lines) {
            send.Append();
            id.SetAsString(line.id);
            quantity.SetAsInteger(line.quantity);
            price.SetAsFloat(line.price);
            type.SetAsInteger(line.type);
            position.SetAsInteger(line.position);
            send.Post();
        }
        send.FlushTable();
    } catch (...) {
        CancelIfEditing(send);
        send.Close();
        throw;
    }
    // The table is closed before the sync, so every written record is in the file that gets
    // synced.
    send.Close();
    SyncFileToDisk(package.table);
    return package;
}
