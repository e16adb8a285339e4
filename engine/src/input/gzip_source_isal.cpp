#include <isa-l/igzip_lib.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <string>

#include "input/gzip_padding.h"
#include "input/gzip_source.h"

namespace tavlo {

namespace {

constexpr std::size_t kCompressedChunk = std::size_t{1} << 18;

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

class IsalSource final : public InputSource {
public:
    explicit IsalSource(std::unique_ptr<InputSource> compressed)
        : in_(std::move(compressed)),
          buffer_(new unsigned char[kCompressedChunk]),
          state_(std::make_unique<inflate_state>()) {
        isal_inflate_init(state_.get());
        state_->crc_flag = ISAL_GZIP;
    }

    std::size_t read(char* to, std::size_t n) override {
        if (!error_.empty() || finished_ || n == 0) {
            return 0;
        }
        inflate_state& s = *state_;
        n = n > UINT_MAX ? UINT_MAX : n;
        s.next_out = reinterpret_cast<std::uint8_t*>(to);
        s.avail_out = static_cast<std::uint32_t>(n);
        while (s.avail_out == n) {
            if (s.avail_in == 0 && !inputEnded_) {
                const std::size_t got =
                    in_->read(reinterpret_cast<char*>(buffer_.get()), kCompressedChunk);
                if (got == 0) {
                    inputEnded_ = true;
                    if (!in_->error().empty()) {
                        error_ = in_->error();
                        return 0;
                    }
                }
                s.next_in = buffer_.get();
                s.avail_in = static_cast<std::uint32_t>(got);
            }
            if (s.avail_in == 0 && inputEnded_) {
                if (inMember_) {
                    error_ = "the gzip data ends early: the file is cut short";
                    return 0;
                }
                finished_ = true;
                break;
            }
            if (!inMember_ && (padded_ || *s.next_in == 0)) {
                padded_ = true;
                if (!ConsumeZeroPadding(s.next_in, s.avail_in)) {
                    error_ = kAfterPadding;
                    return 0;
                }
                continue;
            }
            if (!inMember_) {
                // Another member follows the one that ended: a file made of
                // several gzip streams is one input.
                std::uint8_t* nextIn = s.next_in;
                const std::uint32_t availIn = s.avail_in;
                std::uint8_t* nextOut = s.next_out;
                const std::uint32_t availOut = s.avail_out;
                isal_inflate_reset(&s);
                s.crc_flag = ISAL_GZIP;
                s.next_in = nextIn;
                s.avail_in = availIn;
                s.next_out = nextOut;
                s.avail_out = availOut;
                inMember_ = true;
            }
            const int r = isal_inflate(&s);
            if (r < 0 || r == ISAL_NEED_DICT) {
                error_ = Reason(r);
                return 0;
            }
            if (s.block_state == ISAL_BLOCK_FINISH) {
                inMember_ = false;
            }
        }
        return n - s.avail_out;
    }

    [[nodiscard]] const std::string& error() const override { return error_; }

private:
    std::unique_ptr<InputSource> in_;
    std::unique_ptr<unsigned char[]> buffer_;
    // Some hundred kilobytes of tables: kept off the stack.
    std::unique_ptr<inflate_state> state_;
    bool inputEnded_ = false;
    bool inMember_ = false;
    bool finished_ = false;
    bool padded_ = false;
    std::string error_;
};

}  // namespace

std::unique_ptr<InputSource> IsalInflating(std::unique_ptr<InputSource> compressed) {
    return std::make_unique<IsalSource>(std::move(compressed));
}

}  // namespace tavlo
