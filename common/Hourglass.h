#pragma once
// The hourglass cursor for the lifetime of the object, restored also when an
// exception leaves the scope.

#include "common/UserInterfacePort.h"

class THourglass {
public:
    THourglass() { CurrentUserInterface().BeginWait(); }
    ~THourglass() { CurrentUserInterface().EndWait(); }
    THourglass(const THourglass&) = delete;
    THourglass& operator=(const THourglass&) = delete;
};
