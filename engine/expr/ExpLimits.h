#pragma once
// Bounds that keep hostile expressions from exhausting the stack or memory.
// Real formulas and filters stay far below both.

#include <cstddef>

// Deepest tree a compiled expression may have (parentheses, function calls
// and chains of operators all add levels). Compiling, evaluating, rendering
// and freeing a tree recurse once per level.
inline constexpr int kExpMaxDepth = 1000;

// Most text one evaluation may produce in all its nodes together (16 MiB).
inline constexpr size_t kExpMaxTextBytes = size_t{16} << 20;
