#pragma once
// The connection states a dial goes through and their texts, shown as status
// lines by the exchange; and how the network manager's activation states map
// onto them.

#include <string>
#include <string_view>

enum : int {
    RASCS_OpenPort = 0,
    RASCS_ConnectDevice = 2,
    RASCS_Authenticate = 5,
    RASCS_Authenticated = 14,
    RASCS_Projected = 18,
    RASCS_Connected = 8192,
    RASCS_Disconnected = 8193,
};

// The Russian text of a state; an empty text for a state without one.
std::string RasStateText(int state);

// An activation state word of the network manager ("activating", "activated",
// "deactivating", "deactivated") as a dial state; -1 for any other word.
int NmActivationToRasState(std::string_view state);

// A device state of the network manager as "nmcli device status" words it
// ("connecting (prepare)", "connecting (need authentication)", "connected",
// ...) as a dial state; -1 for a state without one.
int NmDeviceToRasState(std::string_view deviceState);
