// The loop that inflates a gzip input member by member, the same for every
// inflating library: it feeds the compressed bytes, starts each member that
// follows the one that ended, takes the zero bytes that may pad the end, and
// refuses a file that is cut short. Each library gives only its Inflater.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "input/input_source.h"

namespace tavlo {

// The bytes in and the room out of one inflating step, each taken from the
// front as the step goes.
struct InflateSpan {
    std::uint8_t* in = nullptr;
    std::uint32_t inLeft = 0;
    std::uint8_t* out = nullptr;
    std::uint32_t outLeft = 0;
};

class Inflater {
public:
    Inflater() = default;
    virtual ~Inflater() = default;
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;

    // Empty, or why the library could not start.
    [[nodiscard]] virtual const char* startError() const = 0;
    // Makes ready for a new member, whose header comes next.
    virtual void startMember() = 0;
    enum class Step { Going, MemberEnded, Damaged };
    // Inflates from `span` as far as its bytes in or its room out go. When
    // Damaged, reason() says why ("gzip data damaged: ...").
    virtual Step inflate(InflateSpan& span) = 0;
    [[nodiscard]] virtual const char* reason() const = 0;
};

// Inflates every member of `compressed` with `inflater`.
std::unique_ptr<InputSource> InflateMembers(std::unique_ptr<InputSource> compressed,
                                            std::unique_ptr<Inflater> inflater);

}  // namespace tavlo
