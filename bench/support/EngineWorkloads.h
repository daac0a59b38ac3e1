#pragma once
// The engine workloads W1 to W8 on the benchmark price table (see
// bench/data/WORKLOADS.md). Each runs on a fresh copy of the table per
// repetition: Prepare sets the copy up (not timed), Run is the timed part,
// Check verifies the workload's check value (not timed) and throws
// TCheckFailure when it does not hold.

#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "bench/support/WorkloadChecks.h"

class TCheckFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Throws TCheckFailure "<what>: <actual>, expected <expected>" unless equal.
void ExpectCount(const std::string& what, long long actual, long long expected);

struct TWorkloadInputs {
    int rows = 200000;
    TWorkloadChecks checks;
    std::vector<std::pair<int, int>> seekKeys;   // W6: record, prefix length
    std::vector<std::pair<int, int>> newOrders;  // W7: record, new ORDER
};

class TWorkload {
public:
    virtual ~TWorkload() = default;
    virtual std::string Id() const = 0;
    virtual std::string What() const = 0;
    // repetition counts from 1; the first one also checks the files in depth.
    virtual void Prepare(int repetition) = 0;
    virtual void Run() = 0;
    virtual void Check(int repetition) = 0;
    // Drops what the repetition left open (not timed).
    virtual void Finish() {}
    // A bound on the memory a run may take (growth of the resident size), in
    // kB; 0 when the workload has none.
    virtual size_t MemoryBoundKb() const { return 0; }
    // Workloads made of many short operations timed one by one: the times of
    // the last run, in ms; nullptr for the others.
    virtual const std::vector<double>* OperationTimesMs() const { return nullptr; }
};

std::unique_ptr<TWorkload> MakeAppendWorkload(const TWorkloadInputs& inputs);     // W1
std::unique_ptr<TWorkload> MakePriceSumWorkload(const TWorkloadInputs& inputs);   // W2
std::unique_ptr<TWorkload> MakeNameTagWorkload(const TWorkloadInputs& inputs);    // W3
std::unique_ptr<TWorkload> MakeOrderTagWorkload(const TWorkloadInputs& inputs);   // W4
std::unique_ptr<TWorkload> MakeAbcCountWorkload(const TWorkloadInputs& inputs);   // W5
std::unique_ptr<TWorkload> MakeSeekWorkload(const TWorkloadInputs& inputs);       // W6
std::unique_ptr<TWorkload> MakeOrderEditWorkload(const TWorkloadInputs& inputs);  // W7
std::unique_ptr<TWorkload> MakePackWorkload(const TWorkloadInputs& inputs);       // W8

// The two interactive cases of the price grid, through the dataset cursor:
// setting the mask filter UPPER(NAME)=UPPER("*abc*") (its bitmap over the
// table) plus the exact record count, and 10 000 single Edit/Post of ORDER
// with the three tags open, NAME active and that filter on (each post timed).
std::unique_ptr<TWorkload> MakeMaskFilterWorkload(const TWorkloadInputs& inputs);
std::unique_ptr<TWorkload> MakeKeystrokePostWorkload(const TWorkloadInputs& inputs);

// The name of the fresh copy every workload works on.
constexpr const char* kWorkloadTableName = "workload.dbf";
