// What is wrong with a description or a record, by field.
#pragma once

#include <string>
#include <vector>

namespace zudis {

struct Problem {
    std::string field;    // "resolutionX", "mask[2].footprint"; empty for the whole input
    std::string message;  // what is wrong, e.g. "must not be 0"
    int line = 0;         // position in a description, 0 when unknown
    int column = 0;
};

using Problems = std::vector<Problem>;

// Writes each problem as "<source>:<line>:<column>: <field>: <message>" (the
// position only when known) to standard error.
void ReportProblems(const std::string &source, const Problems &problems);

}  // namespace zudis
