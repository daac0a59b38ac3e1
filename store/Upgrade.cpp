// Carrying the customer's records over into the tables of a program update:
// "update.ini" with Options/Data true asks for the records of the tables the
// update left in "old" to be copied, field by field by name, into the new
// tables. A start cut short during the copy finds "update.ini" still asking
// and copies again from "old", which the copy never changes.
#include <functional>
#include <string>

#include "common/DataSetHelpers.h"
#include "common/FileHelpers.h"
#include "common/FixedFormat.h"
#include "common/Hourglass.h"
#include "common/IniFile.h"
#include "common/UserInterfacePort.h"
#include "engine/base/Exception.h"
#include "engine/data/DbfDataSet.h"
#include "store/DModule.h"
#include "store/LocalTables.h"
#include "store/TagDescription.h"

namespace fs = std::filesystem;

namespace {

// The four tables of the upgrade, taken for ourselves without their index
// files, tags and detail link (the tags are made anew after the copy, so a
// table an update brings without its index takes part too), and given back
// closed, shared and with their settings.
class TExclusiveTables {
public:
    explicit TExclusiveTables(std::initializer_list<TDbfDataSet*> tables) {
        for (TDbfDataSet* table : tables)
            saved_.push_back({table, table->IndexFiles(), table->IndexName(), table->MasterSource(),
                              table->MasterFields()});
    }
    ~TExclusiveTables() {
        for (const TSaved& s : saved_) {
            try {
                s.table->Close();
                s.table->SetExclusive(false);
                s.table->SetIndexFiles(s.indexFiles);
                s.table->SetIndexName(s.indexName);
                s.table->SetMasterSource(s.master);
                s.table->SetMasterFields(s.masterFields);
            } catch (...) {
            }
        }
    }
    void Open() {
        try {
            for (const TSaved& s : saved_) {
                s.table->Close();
                s.table->SetMasterSource(nullptr);
                s.table->SetMasterFields("");
                s.table->SetIndexName("");
                s.table->SetIndexFiles({});
                s.table->SetExclusive(true);
                s.table->Open();
            }
        } catch (const Exception&) {
            throw Exception("Обновление данных должно производиться в монопольном режиме");
        }
    }

private:
    struct TSaved {
        TDbfDataSet* table;
        std::vector<std::string> indexFiles;
        std::string indexName;
        TDataSource* master;
        std::string masterFields;
    };
    std::vector<TSaved> saved_;
};

std::string Counted(const std::string& table, int done, int total) {
    return "Обновление " + table + " (" + FixedFormat::IntToStr(done) + "/" +
           FixedFormat::IntToStr(total) + ")";
}

}  // namespace

void TDM::UpgradeTables() {
    const fs::path ini = DataFile("update.ini");
    std::error_code ec;
    if (!fs::exists(ini, ec)) return;
    {
        TIniFile file(ini);
        if (file.ReadBool("Options", "Data", false)) {
            THourglass hourglass;
            const std::unique_ptr<TProgressPort> status =
                CurrentUserInterface().OpenStatusWindow("Обновление таблиц");
            status->ShowStatus("Открытие таблиц");
            TExclusiveTables tables({&hdsParams, &hdsClients, &hdsArchivH, &hdsArchiv});
            tables.Open();

            // Copies the old table of that name, if "old" holds it, into target.
            auto copy = [&](TDbfDataSet& target, const TLocalTable& local, const std::string& key) {
                if (!fs::exists(DataFile("old", local.table), ec)) return;
                const std::string name = local.table.substr(0, local.table.find('.'));
                status->ShowStatus("Обновление " + name);
                hdsTable.Close();
                hdsTable.SetDatabaseName((dataFolder_ / "old").string());
                hdsTable.SetTableName(local.table);
                hdsTable.SetIndexName("");
                hdsTable.SetEncryptionKey(key);
                hdsTable.Open();
                const int total = hdsTable.RecordCount();
                target.ZapTable();
                int done = 0;
                for (hdsTable.First(); !hdsTable.Eof(); hdsTable.Next()) {
                    target.Append();
                    status->ShowStatus(Counted(name, ++done, total));
                    CopyFieldValues(hdsTable, target);
                    target.Post();
                }
                hdsTable.Close();
                hdsTable.SetEncryptionKey("");
                RebuildIndexFiles(target, ParseTagDescriptions(local.tagDescriptions));
            };
            try {
                upgrading_ = true;
                copy(hdsClients, LocalTables::Clients(), std::string(kFixedTableKey));
                upgrading_ = false;
                hdsClients.Close();
                copy(hdsArchivH, LocalTables::ArchivH(), "");
                hdsArchivH.Close();
                copy(hdsArchiv, LocalTables::Archiv(), "");
                hdsArchiv.FlushTable();
                hdsArchiv.Close();
            } catch (...) {
                upgrading_ = false;
                hdsTable.Close();
                hdsTable.SetEncryptionKey("");
                throw;
            }
            // PARAMS of the new installation stays in force.
        }
        if (file.ReadBool("Options", "Data", false)) file.WriteBool("Options", "Data", false);
    }
    ForceDeleteFile(ini, true);
}
