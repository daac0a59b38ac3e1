#pragma once
// The box rule of the open order: goods sold in whole boxes (BOX_MULT) take
// only quantities that are a multiple of BOX. Leaving a row checks that row
// (the order table's scroll check); before an order goes, every row is
// checked.

#include <cstdint>

class TDM;
class TField;

// The row's box when its quantity breaks the rule, else 0.
int64_t BrokenBox(const TField& order, const TField& box, const TField& boxMultiple);

// Shows "Заказ должен быть кратен N" in the error box.
void ShowBoxRuleMessage(int64_t box);
// True while that message is up: the table stands in the middle of a move
// the message stopped, and nobody else moves it meanwhile.
bool BoxRuleMessageUp();

// Every row of the open order: the first that breaks the rule becomes
// current (the filter goes back to all rows when it hides the row) and its
// message shows; false then. True when every row keeps the rule or no
// order is open.
bool CheckOrderBoxes(TDM& dm);
