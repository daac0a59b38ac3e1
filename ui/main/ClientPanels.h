#pragma once
// The texts and widths of the status panels that show the current client's
// terms: markup or discount, payment deferral and retail markup.

#include <array>
#include <string>

struct TClientTerms {
    int forcount = 0;      // CLIENTS.FORCOUNT: above 0 a markup, else a discount
    int delay = 0;         // CLIENTS.DELAY
    int retailMarkup = 0;  // CLIENTS.RET_FORCT
    bool noVisible = false;
    bool noDelay = false;
    bool noRetailMarkup = false;
};

// Panels 1 to 3: "Наценка: 5%" / "Скидка: 3%", "Отсрочка: 30", "Розн. наценка: 20%".
std::array<std::string, 3> ClientPanelTexts(const TClientTerms& terms);
// Panels 1 to 3: 90, 110, 120, or 0 for a panel the client's flags hide.
std::array<int, 3> ClientPanelWidths(const TClientTerms& terms);
