#pragma once
// The colours of a price-grid cell: new goods in green, other goods in the
// colours of their type (TYPES), and a highlighted row that carries its own
// background drawn in the complementary colours, so that it stays apart from
// its neighbours and from the plain highlight. Colours are the Windows RGB
// numbers the tables store (0x00BBGGRR).

#include <cstdint>
#include <optional>

struct TTypeColours {
    uint32_t font = 0;
    uint32_t back = 0;
};

struct TCellColours {
    uint32_t font = 0;
    uint32_t back = 0;
};

inline constexpr uint32_t kNewGoodsColour = 0x008000;  // RGB 0,128,0

// |value - 0xFFFFFF|.
uint32_t ComplementColour(uint32_t value);

// base: the colours the grid chose for the cell (the highlight colours when
// highlighted); highlightBack: the system highlight background.
TCellColours GridCellColours(TCellColours base, bool isNew, std::optional<TTypeColours> type,
                             bool highlighted, uint32_t highlightBack);
