#pragma once
// The system's dial-up entries as the rest of the program sees them: the
// start-up check of the connection setting looks an entry up by name. The
// dial-up unit gives the real implementation; TNoDialUp stands for a system
// without dial-up (no entries at all).

#include <string>
#include <vector>

class TDialUpEntries {
public:
    virtual ~TDialUpEntries() = default;
    // The names of the dial-up entries the system knows.
    virtual std::vector<std::string> EntryNames() = 0;
};

class TNoDialUp : public TDialUpEntries {
public:
    std::vector<std::string> EntryNames() override { return {}; }
};
