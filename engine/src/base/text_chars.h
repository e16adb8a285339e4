// The character classes of alignment text, defined once for every reader.
#pragma once

namespace tavlo {

// True for the characters that count as sites: '-' (45) to 'z' (122).
inline bool IsSiteCharacter(char c) {
    return static_cast<unsigned char>(static_cast<unsigned char>(c) - 45U) <= 77U;
}

}  // namespace tavlo
