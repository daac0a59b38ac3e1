#pragma once
// The stored layout of a grid's columns: one INI key per column, the value
// "position,width" (NAME=2,230), or for a grid showing its dataset's fields
// "index,width,visible". Reading is forgiving: a value is cut at blanks and
// commas, and a part that is no number keeps the column's current position or
// width (a hand-edited "x,50" keeps the position and sets the width 50).

#include <string>
#include <string_view>
#include <vector>

// "position,width", locale-independent.
std::string FormatColumnLayout(int position, int width);
// "index,width,visible" (visible as 1 or 0).
std::string FormatFieldLayout(int index, int width, bool visible);

// The first two numbers of a stored value; each part that is missing or no
// number leaves position or width as given.
void ParseColumnLayout(std::string_view value, int& position, int& width);

// The column order after loading: order holds the columns by their number
// (0..n-1) in their current order, stored the stored position of each column
// by number (-1: none stored). For position 0, 1, 2 ... in turn, the first
// column (by number) whose stored position equals it is moved to that place,
// the others shifting. Returns the new order, columns by number.
std::vector<int> ApplyStoredPositions(std::vector<int> order, const std::vector<int>& stored);
