#pragma once
// The start of a received program update: the update runner "RunUpdate" of
// the data folder (replaced first by "_RunUpdate" when the update brought a
// new runner) is started with this program's process ID as its only argument
// and left running; this program then closes, so that the runner can replace
// it with the received "update.exe".

#include <filesystem>

// Raises EOSError with the system's text when the runner cannot be replaced
// or started.
void StartReceivedUpdate(const std::filesystem::path& dataFolder);
