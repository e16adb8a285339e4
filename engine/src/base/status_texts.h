// The status texts of the Process command.
#pragma once

#include <string>
#include <string_view>

namespace tavlo::status {

inline constexpr std::string_view kProcessing = "Processing...\n";
inline constexpr std::string_view kSuccess = "No error. Processed succesfully.";
// The status text of a check that found no fault.
inline constexpr std::string_view kChecked = "No error.";

// The message for the set of missing names, or empty when all are defined.
std::string MissingNames(bool inMissing, bool outMissing, bool pdistMissing);

}  // namespace tavlo::status
