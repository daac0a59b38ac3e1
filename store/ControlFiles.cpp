// The one-shot control files read at start.
#include "common/FileHelpers.h"
#include "store/ControlLines.h"
#include "store/DModule.h"

namespace fs = std::filesystem;

void TDM::LoadControlFiles() {
    struct TSource {
        fs::path file;
        bool clients;
    };
    const TSource sources[] = {
        {DataFile("params.inf"), false},
        {DataFile("in", "params.inf"), false},
        {DataFile("clients.inf"), true},
        {DataFile("in", "clients.inf"), true},
    };
    for (const TSource& source : sources) {
        if (!fs::is_regular_file(source.file)) continue;
        const std::vector<std::string> lines = ReadControlFile(source.file);
        if (source.clients)
            ImportClients(lines);
        else
            ImportParams(lines);
        ForceDeleteFile(source.file, true);
    }
}
