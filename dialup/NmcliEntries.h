#pragma once
// The names of the dial-up entries for the data module's checks, through the
// dial-up component (an empty list without the network manager).

#include <string>
#include <vector>

#include "dialup/DialUp.h"
#include "dialup/RasDialer.h"

class TNmcliDialUpEntries : public TDialUpEntries {
public:
    std::vector<std::string> EntryNames() override { return dialer_.GetEntries(); }
    TRasDialer& Dialer() { return dialer_; }

private:
    TRasDialer dialer_;
};
