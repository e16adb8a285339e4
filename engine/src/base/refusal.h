// Why a reader refused its input: the line at fault and what was expected
// there. Every reader of an alignment refuses in these terms.
#pragma once

#include <cstddef>
#include <string>

namespace tavlo {

struct Refusal {
    // The line of the input at fault, from 1.
    std::size_t line = 0;
    // What was expected there, as a sentence without its full stop
    // ("expected ...").
    std::string problem;
};

}  // namespace tavlo
