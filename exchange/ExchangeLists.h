#pragma once
// The lists one exchange keeps across its attempts: the result lines shown
// when it ends, the received files waiting to be unpacked, and the files the
// supplier's control information asks for. A later attempt adds to them
// again; nothing is taken out.

#include <string>
#include <vector>

#include "exchange/UnpackKinds.h"

// File names asked for by GET_FILE: no empty name, no name twice (letter case
// ignored, as file names are on the supplier's server).
class TRequestedFiles {
public:
    // Adds the trimmed name unless it is empty or already listed.
    void Add(const std::string& name);
    const std::vector<std::string>& Names() const { return names_; }

private:
    std::vector<std::string> names_;
};

struct TExchangeLists {
    std::vector<std::string> resultLines;
    std::vector<TUnpackEntry> unpackList;
    TRequestedFiles requestedFiles;

    // True when a picture or a requested file came (the result dialog then
    // offers to open the in folder).
    bool HasImageEntries() const;
};

// The flags of one program run. They start false and a new exchange does not
// reset them: update-received is set by every attempt that reaches the update
// check; price-list-received and descriptions-received are set once their
// step has transferred something.
struct TProgramRunFlags {
    bool updateReceived = false;
    bool priceListReceived = false;
    bool descriptionsReceived = false;
};

// The flags of this program run.
TProgramRunFlags& ProgramRunFlags();
