/*
 * Turns a client's terms into the three status-panel texts and widths. A forcount of zero or below
 * reads as a discount shown without its sign, and a hidden panel gets width zero.
 */
#include "ui/main/ClientPanels.h"

#include <cstdlib>

std::array<std::string, 3> ClientPanelTexts(const TClientTerms& terms) {
    return {
        std::string(terms.forcount > 0 ? "Наценка" : "Скидка") + ": " +
            std::to_string(std::abs(terms.forcount)) + "%",
        "Отсрочка: " + std::to_string(terms.delay),
        "Розн. наценка: " + std::to_string(terms.retailMarkup) + "%",
    };
}

std::array<int, 3> ClientPanelWidths(const TClientTerms& terms) {
    return {
        terms.noVisible ? 0 : 90,
        terms.noVisible || terms.noDelay ? 0 : 110,
        terms.noRetailMarkup ? 0 : 120,
    };
}
