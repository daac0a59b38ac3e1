#pragma once
// The exchange holds the PARAMS table for itself from start to end, so that a
// second program on the same data folder cannot exchange (or change the
// settings) at the same time.

class TDbfDataSet;

class TParamsHold {
public:
    // Reopens the table for exclusive use. When another program has it open,
    // reopens it shared again and raises "Обмен информацией должен
    // проводиться монопольно".
    explicit TParamsHold(TDbfDataSet& params);
    // Reopens the table shared (a failure there is left for the next use of
    // the table to show).
    ~TParamsHold();
    TParamsHold(const TParamsHold&) = delete;
    TParamsHold& operator=(const TParamsHold&) = delete;

private:
    TDbfDataSet& params_;
};
