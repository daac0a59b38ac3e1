// The data module on a demo installation (mirvak-init --demo --rows 200000):
//
//   BM_DataModuleCreate/L   TDM construction: update.ini check, every local
//                           table opened and read through its tag from end to
//                           start, control files, the remembered client; with
//                           an archive of L lines (0, 100 000).
//   BM_DataModuleCreateRepair  the same with CLIENTS.CDX and ARCHIV.CDX
//                           deleted, so that both are rebuilt on the way.
//   BM_PackTables/L         PackTables with every tenth client, archive header
//                           and line deleted (the folder is copied back
//                           between runs, outside the timing).
//
// The folders are made once under the benchmarks' work folder.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "bench/support/BenchTables.h"
#include "common/ScriptedPort.h"
#include "common/UserInterfacePort.h"
#include "engine/data/DbfDataSet.h"
#include "store/DModule.h"
#include "store/Installation.h"
#include "store/LocalTables.h"

namespace fs = std::filesystem;

namespace {

// Times the data module's startup, its startup with two index files missing, and table packing, on
// demo installations made once per archive size. DemoFolder makes or reuses a folder for each line
// count and adds the archive through AddArchive. Before each iteration, the repair and pack runs
// copy that folder to a work folder with CopyFolder, so only the copy changes. A scripted
// user-interface port is installed for each benchmark, and the repair run fails if the port
// records any message box.
constexpr int kPriceRows = 200000;

void AddArchive(const fs::path& folder, int lines) {
    TDbfDataSet h, l;
    // Both archive tables are opened exclusively with the same settings.
    for (auto [ds, table] : {std::pair{&h, "ARCHIV_H.DBF"}, std::pair{&l, "ARCHIV.DBF"}}) {
        ds->SetDatabaseName(folder.string());
        ds->SetTableName(table);
        ds->SetExclusive(true);
        ds->Open();
    }
    const int linesPerOrder = 50;
    // Only whole orders of 50 lines are written. 100 000 lines give 2 000 headers, while 120 would
    // give 2 headers and 100 lines.
    for (int order = 1; order * linesPerOrder <= lines; ++order) {
        h.Append();
        h.FieldByName("ARCHIV_ID").SetAsInteger(order);
        // CLIENTS_ID cycles through 1, 2 and 3.
        h.FieldByName("CLIENTS_ID").SetAsInteger(1 + order % 3);
        h.FieldByName("NUMBER").SetAsString("0001-" + std::to_string(order));
        h.FieldByName("SUM").SetAsFloat(1000.0 + order);
        h.Post();
        for (int line = 1; line <= linesPerOrder; ++line) {
            l.Append();
            l.FieldByName("ARCHIV_ID").SetAsInteger(order);
            l.FieldByName("ID").SetAsString(std::to_string(line));
            l.FieldByName("POSITION").SetAsInteger(line);
            l.FieldByName("ORDER").SetAsInteger(1 + line % 7);
            l.FieldByName("NAME").SetAsString("Товар номер " + std::to_string(line));
            l.FieldByName("PRICE").SetAsFloat(10.5 * line);
            l.Post();
        }
    }
    h.Close();
    l.Close();
    // The tags of the archive made anew, as the installer makes them.
    for (const TLocalTable* local : {&LocalTables::ArchivH(), &LocalTables::Archiv()}) {
        TDbfDataSet ds;
        ds.SetDatabaseName(folder.string());
        ds.SetTableName(local->table);
        ds.SetExclusive(true);
        ds.Open();
        // The old index file is removed so the tags are made from scratch.
        fs::remove(folder / local->indexFile);
        for (const std::string& text : local->tagDescriptions) {
            // Each description is split at its first three semicolons. The text between the first
            // and second is the tag name, and the text between the second and third is the key
            // expression. The tag is descending when "desc" appears anywhere in the description,
            // and no FOR expression is given.
            const size_t a = text.find(';'), b = text.find(';', a + 1), c = text.find(';', b + 1);
            ds.AddIndexTag(local->indexFile, text.substr(a + 1, b - a - 1),
                           text.find("desc") != std::string::npos, true, "",
                           text.substr(b + 1, c - b - 1));
        }
        ds.Close();
    }
}

// The demo folder with an archive of `lines` lines, made once.
const fs::path& DemoFolder(int lines) {
    // Caches the folders by line count. std::map keeps the returned references valid as entries
    // are added.
    static std::map<int, fs::path> folders;
    auto it = folders.find(lines);
    if (it != folders.end()) return it->second;
    const fs::path folder = BenchWorkDir() / ("dm_demo_" + std::to_string(lines));
    // A folder left by an earlier run is reused when it has PARAMS.DBF; otherwise it is cleared
    // and installed again.
    if (!fs::exists(folder / "PARAMS.DBF")) {
        fs::remove_all(folder);
        TInstallationOptions options;
        options.demo = true;
        options.rows = kPriceRows;
        options.force = true;
        options.server = "http://127.0.0.1:8080/";
        MakeInstallation(folder, options);
        if (lines > 0) AddArchive(folder, lines);
    }
    return folders[lines] = folder;
}

void CopyFolder(const fs::path& from, const fs::path& to) {
    fs::remove_all(to);
    fs::create_directories(to);
    // Only top-level regular files are copied; the subfolders listed below are created empty.
    for (const auto& entry : fs::directory_iterator(from))
        if (entry.is_regular_file()) fs::copy_file(entry.path(), to / entry.path().filename());
    for (const char* sub : {"orders", "old", "in", "out", "tmp", "images", "openssl"})
        fs::create_directories(to / sub);
}

void BM_DataModuleCreate(benchmark::State& state) {
    const fs::path& folder = DemoFolder(static_cast<int>(state.range(0)));
    TScriptedPort port;
    TUserInterfaceScope scope(port);
    for (auto _ : state) {
        TDM dm(folder);
        if (dm.StartFailed()) state.SkipWithError("the start failed");
        // Destruction is kept out of the time, so only construction is measured.
        state.PauseTiming();
        dm.DataModuleDestroy();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_DataModuleCreate)->Arg(0)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_DataModuleCreateRepair(benchmark::State& state) {
    const fs::path& source = DemoFolder(static_cast<int>(state.range(0)));
    const fs::path work = BenchWorkDir() / "dm_repair";
    TScriptedPort port;
    TUserInterfaceScope scope(port);
    for (auto _ : state) {
        state.PauseTiming();
        CopyFolder(source, work);
        // With both index files gone, the start has to rebuild them. Any message box recorded by
        // the port marks the run as failed.
        fs::remove(work / "CLIENTS.CDX");
        fs::remove(work / "ARCHIV.CDX");
        state.ResumeTiming();
        // This TDM is destroyed at the end of the loop body, while timing runs.
        TDM dm(work);
        if (dm.StartFailed() || !port.Boxes().empty())
            state.SkipWithError("the repair did not go silently");
    }
}
BENCHMARK(BM_DataModuleCreateRepair)->Arg(100000)->Unit(benchmark::kMillisecond);

void DeleteEveryTenth(TDbfDataSet& ds) {
    int n = 0;
    // Next is called only when nothing is deleted, so after Delete the loop continues from the
    // dataset's own position. n counts the records visited.
    for (ds.First(); !ds.Eof();) {
        if (++n % 10 == 0)
            ds.Delete();
        else
            ds.Next();
    }
}

void BM_PackTables(benchmark::State& state) {
    const fs::path& source = DemoFolder(static_cast<int>(state.range(0)));
    const fs::path work = BenchWorkDir() / "dm_pack";
    TScriptedPort port;
    TUserInterfaceScope scope(port);
    for (auto _ : state) {
        state.PauseTiming();
        CopyFolder(source, work);
        auto dm = std::make_unique<TDM>(work);
        DeleteEveryTenth(dm->hdsClients);
        DeleteEveryTenth(dm->hdsArchivH);
        // Without the master source, every archive line is visited, not only those of the current
        // header. The link is restored afterwards.
        dm->hdsArchiv.SetMasterSource(nullptr);
        DeleteEveryTenth(dm->hdsArchiv);
        dm->hdsArchiv.SetMasterSource(&dm->dsArchivH);
        // Writes the deletions before timing resumes, so PackTables does not pay for them.
        dm->hdsArchiv.FlushTable();
        state.ResumeTiming();
        dm->PackTables();
        state.PauseTiming();
        dm.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PackTables)->Arg(0)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
