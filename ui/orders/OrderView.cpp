/*
 * Opens unsent order tables and the client table as read-only cursors separate from the data
 * module's own, and prices each order line with its client's formula. Open looks up the client
 * through ClientOf, gets the encryption key, opens the order's .dbf on its ORDER tag, registers
 * the formula variables and compiles the client's price expression. CalcFields then fills
 * PRICE_FOR and SUM for each row the data set reads, and Totals walks the rows to add them up.
 * Close resets the data set, the expression and the client cursor together.
 */
#include "ui/orders/OrderView.h"

#include <cmath>

#include "common/Exceptions.h"
#include "engine/base/Exception.h"
#include "engine/data/FieldNumeric.h"
#include "engine/expr/ExpHandler.h"
#include "engine/expr/ExpUserLink.h"
#include "engine/text/DbfNumber.h"
#include "store/DModule.h"
#include "store/FormulaVariables.h"
#include "store/OrderFiles.h"

namespace fs = std::filesystem;

namespace {

std::string Trimmed(std::string text) {
    return std::string(TrimBlanks(text));
}

}  // namespace

void OpenClientView(TDM& dm, TDbfDataSet& view, const std::string& tag) {
    const TDbfDataSet& clients = dm.hdsClients;
    // Closed first, so the same view can be reopened on another tag.
    view.Close();
    view.SetDatabaseName(clients.DatabaseName());
    view.SetTableName(clients.TableName());
    // The view copies the client table's database, key, index files and ASCII setting, so it reads
    // the same file as the data module's cursor.
    view.SetEncryptionKey(clients.EncryptionKey());
    view.SetIndexFiles(clients.IndexFiles());
    view.SetIndexName(tag);
    view.SetTranslateASCII(clients.TranslateASCII());
    view.SetReadOnly(true);
    view.Open();
}

TOrderView::TOrderView(TDM& dm) : dm_(dm) {
    auto& priceFor =
        static_cast<TNumericField&>(dataSet.CreateField("PRICE_FOR", ftCurrency, 0, fkCalculated));
    priceFor.SetDisplayFormat("0.00;;''");
    auto& sum = static_cast<TNumericField&>(dataSet.CreateField("SUM", ftCurrency, 0, fkCalculated));
    sum.SetDisplayFormat("0.00;;''");
    dataSet.OnCalcFields = [this](TDataSet&) { CalcFields(); };
    expression_ = std::make_unique<TExpHandler>(nullptr);
}

TOrderView::~TOrderView() {
    Close();
}

TOrderClient TOrderView::ClientOf(const std::string& number) {
    TOrderClient client;
    const int32_t id = dm_.OrderClientId(number);
    // A missing or non-positive ID returns the empty client (id 0) without opening the client
    // view.
    if (id <= 0) return client;
    // The client view is opened on first use and reused by later calls until Close shuts it.
    if (!clients_.Active()) OpenClientView(dm_, clients_, "ID");
    if (!clients_.SeekKey(std::to_string(id), true, false)) return client;
    client.id = id;
    client.name = Trimmed(clients_.FieldByName("NAME").AsString());
    client.priceExpr = clients_.FieldByName("PRICE_EXPR").AsString();
    client.forcount = clients_.FieldByName("FORCOUNT").AsInteger();
    return client;
}

void TOrderView::Open(const std::string& number) {
    Close();
    client_ = ClientOf(number);
    // An order whose client is gone opens with the supplier's common key.
    std::string key;
    try {
        key = dm_.GetPriceKey(client_.id);
    } catch (const Exception&) {
        key = Trimmed(dm_.hdsParams.FieldByName("PRICE_PASS").AsString());
    }
    const fs::path folder = dm_.DataFile("orders");
    const fs::path table = OrderFiles::PartOf(folder, number, ".dbf");
    dataSet.SetDatabaseName(folder.string());
    dataSet.SetTableName(table.filename().string());
    dataSet.SetIndexFiles({OrderFiles::PartOf(folder, number, ".cdx").filename().string()});
    dataSet.SetIndexName("ORDER");
    dataSet.SetEncryptionKey(key);
    dataSet.SetTranslateASCII(dm_.hdsParams.FieldByName("ASCII").AsBoolean());
    dataSet.SetReadOnly(true);
    try {
        dataSet.Open();
        if (auto* order = dynamic_cast<TNumericField*>(dataSet.FindField("ORDER")))
            order->SetDisplayFormat("#");
        // FORCOUNT reads client_ at evaluation time; DELAY reads the data module's current client
        // row, and is 0 when that table is closed or empty.
        AddFormulaVariables(
            dataSet.ExpressionLink(), [this] { return client_.forcount; },
            [this] {
                return dm_.hdsClients.Active() && !dm_.hdsClients.IsEmpty()
                           ? dm_.hdsClients.FieldByName("DELAY").AsInteger()
                           : 0;
            });
        // Bound to this data set's expression link only after the variables were added to it.
        expression_ = std::make_unique<TExpHandler>(&dataSet.ExpressionLink());
        try {
            expression_->SetExpression(client_.priceExpr);
        } catch (const Exception&) {
            // A formula that does not compile gives no prices here; the main
            // window reports it when the order opens there.
        }
        // The rows read so far were calculated without the formula.
        dataSet.Refresh();
    } catch (...) {
        // Any failure closes the view again before re-raising, so a caller does not find it half
        // open.
        Close();
        throw;
    }
}

void TOrderView::Close() {
    dataSet.Close();
    // A handler with no expression set, so CalcFields falls back to price 0 while the view is
    // closed.
    expression_ = std::make_unique<TExpHandler>(nullptr);
    clients_.Close();
}

void TOrderView::CalcFields() {
    double price = 0;
    // A missing formula, a non-numeric or non-finite result or an evaluation error all give price
    // 0, and with it SUM 0.
    if (expression_ && expression_->HasTree()) {
        try {
            const TExpValue value = expression_->Evaluate();
            if (ExpIsNumeric(value.type) && std::isfinite(value.number)) price = value.number;
        } catch (const Exception&) {
        }
    }
    dataSet.FieldByName("PRICE_FOR").SetAsFloat(price);
    dataSet.FieldByName("SUM").SetAsFloat(dataSet.FieldByName("ORDER").AsFloat() * price);
}

TOrderView::TTotals TOrderView::Totals() {
    TTotals totals;
    if (!dataSet.Active()) return totals;
    // Money in ten-thousandths, as the currency fields hold it.
    int64_t sum = 0;
    TField& priceFor = dataSet.FieldByName("PRICE_FOR");
    TField& order = dataSet.FieldByName("ORDER");
    // Bound controls do not follow each row during the walk; the catch re-enables them before
    // re-raising.
    dataSet.DisableControls();
    try {
        for (dataSet.First(); !dataSet.Eof(); dataSet.Next()) {
            // Each price is rounded to ten-thousandths before being multiplied by the integer
            // quantity, so the sum adds exact integers: price 12.3456 with ORDER 3 adds 370368,
            // which becomes 37.0368.
            sum += std::llround(priceFor.AsFloat() * 10000) * order.AsInteger();
            ++totals.positions;
        }
        // Ends on the first row, so a grid bound to source shows the top once Totals returns.
        dataSet.First();
    } catch (...) {
        dataSet.EnableControls();
        throw;
    }
    dataSet.EnableControls();
    totals.sum = static_cast<double>(sum) / 10000;
    return totals;
}
