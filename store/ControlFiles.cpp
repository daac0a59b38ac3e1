// The one-shot control files read at start.
#include "common/FileHelpers.h"
#include "common/MessageBox.h"
#include "store/ControlLines.h"
#include "store/DModule.h"

namespace fs = std::filesystem;

void TDM::LoadControlFiles() {
    struct TSource {
        fs::path file;
        bool clients;
    };
    // Checked in this order: parameters before clients, and the data folder before "in".
    const TSource sources[] = {
        {DataFile("params.inf"), false},
        {DataFile("in", "params.inf"), false},
        {DataFile("clients.inf"), true},
        {DataFile("in", "clients.inf"), true},
    };
    std::vector<std::string> refusals;
    for (const TSource& source : sources) {
        // A missing file is skipped.
        if (!fs::is_regular_file(source.file)) continue;
        const std::vector<std::string> lines = ReadControlFile(source.file);
        std::vector<std::string> these = source.clients ? ImportClients(lines) : ImportParams(lines);
        refusals.insert(refusals.end(), these.begin(), these.end());
        // Deleted after import, even when some values were refused; a read or import that raises
        // leaves the file and ends the loop.
        ForceDeleteFile(source.file, true);
    }
    // The values refused were not stored; the ones stored before stay.
    if (!refusals.empty()) {
        std::string text;
        // Refusals of all files are joined with CR LF into one warning box.
        for (const std::string& line : refusals) text += (text.empty() ? "" : "\r\n") + line;
        ShowMessageBox(text, MsgBox::IconWarning | MsgBox::Ok);
    }
}
