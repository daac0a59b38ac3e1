/*
 * An out-of-line default constructor for the grid tests' window.
 */
#include "tests/ui/grid/GridTestForm.h"

TGridTestForm::TGridTestForm() = default;
