#pragma once
// The operations of the main window that the data module calls to write totals,
// counts, captions and list selections back into the window's controls. The
// main window implements it; the data module receives it when it is created and
// adds the operations it needs. Every operation does nothing by default, so a
// test's window records only what it looks at.

#include <cstdint>
#include <filesystem>
#include <string>

class TMainWindowPort {
public:
    virtual ~TMainWindowPort() = default;

    // ---- Caption ----
    // The window caption and the application title: the base title, with
    // " - Заказ № " and the number of the open order while one is open.
    virtual void UpdateCaption() {}

    // ---- Clients ----
    // Selects the entry of the client list whose attached ID is id.
    virtual void SelectClient(int32_t /*id*/) {}
    // The status panels of the current client (markup, deferral, retail markup).
    virtual void UpdateClientPanels() {}
    // The panel widths from the current client's hiding flags.
    virtual void UpdatePanelWidths() {}
    // Rebuilds the price-list selector and selects the current price list.
    virtual void FillPriceLists() {}
    // Opens the configuration dialog on its connection page ("Соединение").
    virtual void ShowConnectionConfig() {}
    // Shows (or prints) the supplier's message file.
    virtual void PrintMessage(const std::filesystem::path& /*file*/) {}
    // The entry selected in the price-list selector (-1: none), and selecting
    // an entry by that index again (the order sending walks other clients'
    // orders and then puts the selection back).
    virtual int SelectedPriceList() const { return -1; }
    // Selects the entry of the price list file (ignoring letter case); an
    // order being opened shows its own list this way.
    virtual void ShowPriceList(const std::string& /*fileName*/) {}
    virtual void SelectPriceList(int /*index*/) {}

    // ---- Running totals ----
    // The record-count label ("%d позиций").
    virtual void SetRecordCountText(const std::string& /*text*/) {}
    // A panel of the status bar (4: order sum, 5: ordered lines).
    virtual void SetStatusPanelText(int /*panel*/, const std::string& /*text*/) {}
    // The description panel shown (descriptions table open) or hidden.
    virtual void ShowDescriptionPanel(bool /*visible*/) {}

    // ---- Record filters ----
    virtual void ClearFilterList() {}
    virtual void AddFilterName(const std::string& /*name*/) {}
    // Selects entry index of the filter list.
    virtual void SelectFilter(int /*index*/) {}
    // The entry selected in the filter list (-1: none or unknown).
    virtual int SelectedFilter() const { return -1; }

    // ---- Exchange ----
    // Rebuilds the client list (new client data arrived).
    virtual void FillClients() {}
    // Shows the price file's date (a new price list may have been unpacked).
    virtual void UpdatePriceDate() {}
    // Closes the main window and so ends the program (a program update was
    // started and needs this program gone).
    virtual void CloseMainWindow() {}
};
