/*
 * Keeps the new-entry window's decisions apart from the window. DefaultDevice picks the
 * preselected index, NewEntryInputError checks name, device and phone in that order and reports
 * the first gap, and CreateEntryFrom repeats that check before passing the input to TRasDialer.
 */
#include "dialup/NewEntryInput.h"

#include "engine/text/DbfNumber.h"
#include "engine/text/TextCase.h"

namespace {

bool IsModem(const std::string& type) {
    const std::string upper = UpperCaseText(type);
    // The type is uppercased first, so "gsm" and "Gsm" both count as modems.
    return upper == "MODEM" || upper == "GSM" || upper == "CDMA";
}

}  // namespace

int DefaultDevice(const TRasDevices& devices) {
    for (size_t i = 0; i < devices.size(); ++i)
        if (IsModem(devices[i].second)) return static_cast<int>(i);
    // E.g. [("a","pppoe"),("b","gsm")] gives 1, [("a","pppoe")] gives 0, and an empty list gives
    // -1.
    return devices.empty() ? -1 : 0;
}

std::string NewEntryInputError(const TNewEntryInput& input, const TRasDevices& devices) {
    if (TrimBlanks(input.name).empty()) return "Не задано наименование";
    // This range check is what makes the devices index in CreateEntryFrom valid.
    if (input.device < 0 || static_cast<size_t>(input.device) >= devices.size())
        return "Не задан модем";
    if (TrimBlanks(input.phone).empty()) return "Не задан телефон";
    return {};
}

void CreateEntryFrom(TRasDialer& dialer, const TNewEntryInput& input, const TRasDevices& devices) {
    std::string error = NewEntryInputError(input, devices);
    if (!error.empty()) throw ERasException(error);
    dialer.PhoneNumber = input.phone;
    // SetEntry stores the name trimmed, so the profile is created under the trimmed name.
    dialer.SetEntry(input.name);
    const auto& device = devices[static_cast<size_t>(input.device)];
    dialer.CreateEntry(device.first, device.second);
}
