#pragma once
// What the new-entry window ("Новое удаленное соединение") decides without
// being a window: which device it preselects, what it refuses on OK, and what
// OK does. The window itself comes with the user interface.

#include <string>
#include <utility>
#include <vector>

#include "dialup/RasDialer.h"

using TRasDevices = std::vector<std::pair<std::string, std::string>>;  // name, type

struct TNewEntryInput {
    std::string name;   // "Наименование"
    int device = -1;    // index of the chosen device, -1 for none
    std::string phone;  // "Телефон"
};

// The device preselected: the first modem, else the first device; -1 when
// there is none.
int DefaultDevice(const TRasDevices& devices);

// Empty when the input may be taken, else the text shown while the window
// stays open: "Не задано наименование", "Не задан модем" or "Не задан телефон".
std::string NewEntryInputError(const TNewEntryInput& input, const TRasDevices& devices);

// OK: PhoneNumber and Entry from the input, then the entry is created on the
// chosen device. Raises ERasException with the refusal text for input that
// NewEntryInputError refuses.
void CreateEntryFrom(TRasDialer& dialer, const TNewEntryInput& input, const TRasDevices& devices);
