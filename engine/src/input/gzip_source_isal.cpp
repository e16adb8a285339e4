/*
 * Inflates gzip members with ISA-L, as the Inflater that the shared member loop drives. Each step
 * copies the caller's span into the library's state, runs it once and copies back what is left, so
 * the loop sees how far both sides went. Failure codes become fixed texts that reason() gives
 * after a Damaged step.
 */
#include <isa-l/igzip_lib.h>

#include <memory>

#include "input/gzip_members.h"
#include "input/gzip_source.h"

namespace tavlo {

namespace {

// The texts follow the wording of zlib's own messages, so a damaged file reads much the same with
// either library.
const char* Reason(int code) {
    switch (code) {
        case ISAL_INCORRECT_CHECKSUM:
            return "gzip data damaged: incorrect data check";
        case ISAL_INVALID_WRAPPER:
            return "gzip data damaged: incorrect header check";
        case ISAL_UNSUPPORTED_METHOD:
            return "gzip data damaged: unknown compression method";
        case ISAL_NEED_DICT:
            return "gzip data damaged: a preset dictionary is needed";
        default:
            return "gzip data damaged: invalid deflate data";
    }
}

class IsalInflater final : public Inflater {
public:
    IsalInflater() : state_(std::make_unique<inflate_state>()) {
        isal_inflate_init(state_.get());
        // Makes the library read the gzip header and check the trailer's checksum, rather than
        // expect bare deflate data.
        state_->crc_flag = ISAL_GZIP;
    }

    [[nodiscard]] const char* startError() const override { return ""; }
    void startMember() override {
        isal_inflate_reset(state_.get());
        state_->crc_flag = ISAL_GZIP;
    }
    Step inflate(InflateSpan& span) override {
        inflate_state& s = *state_;
        s.next_in = span.in;
        s.avail_in = span.inLeft;
        s.next_out = span.out;
        s.avail_out = span.outLeft;
        const int r = isal_inflate(&s);
        span.in = s.next_in;
        span.inLeft = s.avail_in;
        span.out = s.next_out;
        span.outLeft = s.avail_out;
        // Errors are negative, but the call for a dictionary is a positive code and needs its own
        // test. Other positive codes, such as running out of input or room, only end the step.
        if (r < 0 || r == ISAL_NEED_DICT) {
            reason_ = Reason(r);
            return Step::Damaged;
        }
        return s.block_state == ISAL_BLOCK_FINISH ? Step::MemberEnded : Step::Going;
    }
    [[nodiscard]] const char* reason() const override { return reason_; }

private:
    // Some hundred kilobytes of tables: kept off the stack.
    std::unique_ptr<inflate_state> state_;
    const char* reason_ = "";
};

}  // namespace

std::unique_ptr<InputSource> IsalInflating(std::unique_ptr<InputSource> compressed) {
    return InflateMembers(std::move(compressed), std::make_unique<IsalInflater>());
}

}  // namespace tavlo
