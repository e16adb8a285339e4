// Expected texts in the tests end their lines with "\n"; the engine ends the
// lines that it writes the platform's way (CR LF on Windows).
#pragma once

#include <string>
#include <string_view>

#include "base/text_writer.h"

namespace tavlo {

inline std::string NativeLineEnds(std::string_view text) {
    std::string native;
    native.reserve(text.size());
    for (const char c : text) {
        if (c == '\n') {
            native.append(kLineEnd);
        } else {
            native.push_back(c);
        }
    }
    return native;
}

}  // namespace tavlo
