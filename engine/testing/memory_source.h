// An input that serves bytes from memory, for tests and benchmarks; runs
// read files and standard input through OpenInput.
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "input/input_source.h"

namespace tavlo {

inline std::unique_ptr<InputSource> MemorySource(std::string bytes) {
    return Prefixed(std::move(bytes), nullptr);
}

}  // namespace tavlo
