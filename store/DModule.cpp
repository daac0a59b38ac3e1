#include "store/DModule.h"

#include "common/DataSetHelpers.h"
#include "common/FileHelpers.h"
#include "common/MessageBox.h"
#include "common/SystemErrorText.h"
#include "engine/base/Exception.h"
#include "engine/expr/ExpHandler.h"
#include "engine/text/FileNameCase.h"

namespace fs = std::filesystem;

TDM::TDM(fs::path dataFolder, TMainWindowPort* mainWindow)
    : dataFolder_(fs::absolute(std::move(dataFolder)).lexically_normal()), mainWindow_(mainWindow) {
    // A trailing separator would make an empty last component.
    if (!dataFolder_.has_filename()) dataFolder_ = dataFolder_.parent_path();
    InitClients();
    InitPriceList();
    InitFilters();
    InitArchive();
    DataModuleCreate();
}

TDM::~TDM() {
    try {
        DataModuleDestroy();
    } catch (const Exception& e) {
        ShowErrorBox(e.Message());
    } catch (const std::exception& e) {
        ShowErrorBox(FailureText(e));
    }
}

fs::path TDM::DataFile(std::string_view name) const {
    return ResolveFileName(dataFolder_ / fs::path(std::string(name)));
}

fs::path TDM::DataFile(std::string_view folder, std::string_view name) const {
    return ResolveFileName(dataFolder_ / fs::path(std::string(folder)) /
                           fs::path(std::string(name)));
}

void TDM::DataModuleCreate() {
    if (created_) return;
    created_ = true;
    // The price expression is compiled against the order table when one opens.
    PriceExpression = std::make_unique<TExpHandler>(nullptr);
    SetupDataSets();
    try {
        // Nothing can be repaired, upgraded or saved in a folder we cannot
        // write: say so before anything is tried.
        std::error_code writable;
        if (!FolderWritable(dataFolder_, writable))
            throw Exception("Папка данных недоступна для записи: " +
                            SystemErrorText(writable, dataFolder_.string()));
        UpgradeTables();
        OpenTables();
    } catch (const std::exception& e) {
        // Shown once; the program then ends without touching anything.
        ShowErrorBox(FailureText(e));
        startFailed_ = true;
        return;
    }
    // Only a start whose checks passed touches the orders folder: what a crash
    // left there is finished before anything looks at it.
    InitOrders();
    // From here on a failure is shown and the start goes on, as a failure of
    // any later command would be.
    try {
        LoadControlFiles();
    } catch (const std::exception& e) {
        ShowErrorBox(FailureText(e));
    }
    try {
        hdsClients.First();
        const int32_t id = hdsParams.IsEmpty() ? 0 : hdsParams.FieldByName("CLIENT_ID").AsInteger();
        if (!hdsClients.Locate("ID", {TFieldValue(static_cast<int64_t>(id))})) hdsClients.First();
        ClientChanged();
    } catch (const std::exception& e) {
        ShowErrorBox(FailureText(e));
    }
}

void TDM::DataModuleDestroy() {
    if (destroyed_) return;
    destroyed_ = true;
    if (startFailed_ || !created_) return;
    if (hdsParams.Active() && hdsClients.Active()) {
        const int32_t id = hdsClients.IsEmpty() ? 0 : hdsClients.FieldByName("ID").AsInteger();
        EditIfBrowsing(hdsParams);
        hdsParams.FieldByName("CLIENT_ID").SetAsInteger(id);
        PostIfEditing(hdsParams);
    }
    CheckOrders();
    PriceExpression.reset();
}
