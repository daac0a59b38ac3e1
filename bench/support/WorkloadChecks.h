#pragma once
// The check values of the engine workloads for a price table of any size.
// The 200 000-row values are the ones published with the table; a plain
// reference computation over the raw file (no engine code on the read path)
// must agree with them, and gives the values for the other table sizes.
//
// One exception: the published W2 sum rounds exact decimal halves up, while
// the program's ROUND sends an exact half of the binary quotient to the even
// neighbour. The reference reproduces the published sum with the former rule
// (so the table is the one published) and checks the scan with the latter.

#include <utility>
#include <vector>

struct TWorkloadChecks {
    int records = 0;        // W1 records, W3 keys
    double priceSum = 0;    // W2: sum of ROUND(PRICE*1.1,2), ROUND as the program has it
    int orderKeys = 0;      // W4: records with ORDER > 0
    int abcCount = 0;       // W5 and the mask filter: 'ABC' $ UPPER(NAME)
    int seeksFound = 0;     // W6
    int ordersAfterW7 = 0;  // W7: ORDER tag keys after the updates
    int packedRecords = 0;  // W8: records and keys of the unfiltered tags
    int packedOrderKeys = 0;
};

// Record numbers of the shipped input files point into 200 000 rows; a
// smaller table takes them modulo its size.
int MapRecNo(int recNo, int rows);

// Throws std::runtime_error when the reference disagrees with a published value.
TWorkloadChecks WorkloadChecksFor(int rows, const std::vector<std::pair<int, int>>& newOrders);
