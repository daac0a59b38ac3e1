#pragma once
// The program's version "a.b.c.d", fixed in the top-level CMake project.

#include <string>

std::string ProgramVersion();
