/*
 * Picks a grid cell's font and background. New goods, or else the goods' type colours, replace the
 * grid's base colours. A highlighted cell whose background differs from the system highlight then
 * gets both colours inverted.
 */
#include "ui/main/CellColours.h"

uint32_t ComplementColour(uint32_t value) {
    // For 0x008000 the difference is -0xFF7FFF, which gives 0xFF7FFF.
    const int64_t difference = static_cast<int64_t>(value) - 0xFFFFFF;
    return static_cast<uint32_t>(difference < 0 ? -difference : difference);
}

TCellColours GridCellColours(TCellColours base, bool isNew, std::optional<TTypeColours> type,
                             bool highlighted, uint32_t highlightBack) {
    TCellColours result = base;
    if (isNew) {
        result.font = kNewGoodsColour;
    } else if (type) {
        result.font = type->font;
        result.back = type->back;
    }
    if (highlighted && result.back != highlightBack) {
        result.font = ComplementColour(result.font);
        result.back = ComplementColour(result.back);
    }
    return result;
}
