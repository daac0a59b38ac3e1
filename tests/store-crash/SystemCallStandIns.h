#pragma once
// The crash and full-disk tests of the orders count the calls that change
// files (pwrite, write, ftruncate, sendfile, copy_file_range, rename, remove,
// unlink, rmdir) by standing in for them in the test binary. Armed with a
// count, the process dies by SIGKILL just before the call that would exceed
// it, or that call fails with ENOSPC, as on a full disk (file data writes
// only). Disarmed (the default) every call goes straight through.

#include <string>
#include <vector>

namespace SystemCalls {

enum class TMode { Off, Die, DiskFull };

// Arms the count: `allowed` calls pass, the next one dies or fails.
void Arm(TMode mode, long allowed);
void Disarm();
// Calls counted since the last Arm, and whether the fault was reached.
long Counted();
bool FaultReached();
// The file the failed write was for ("/proc/self/fd/N" resolved).
std::string FaultTarget();
// The name of the call that failed ("sendfile", "pwrite" ...).
std::string FaultCall();
// When set, the name of every counted call is recorded.
void Record(std::vector<std::string>* names);

}  // namespace SystemCalls
