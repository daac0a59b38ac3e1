/*
 * Returns the MIRVAK_VERSION macro, which the build must define.
 */
#include "common/Version.h"

std::string ProgramVersion() {
    return MIRVAK_VERSION;
}
