/*
 * Turns a stream of compressed bytes into the inflated text of its gzip members, whichever
 * Inflater does the work. A read refills the compressed buffer when it runs dry, then deals with
 * the end of input, zero padding or the start of a member, and inflates into the caller's memory.
 * Whether a member is open decides what the end of input means: a normal end between members, an
 * error inside one. Once an error is set, later reads give nothing.
 */
#include "input/gzip_members.h"

#include <algorithm>
#include <climits>
#include <string>

namespace tavlo {

namespace {

constexpr std::size_t kCompressedChunk = std::size_t{1} << 18;

constexpr const char* kCutShort = "the gzip data ends early: the file is cut short";
constexpr const char* kAfterPadding = "gzip data damaged: data after the zero bytes at its end";

class MemberSource final : public InputSource {
public:
    MemberSource(std::unique_ptr<InputSource> compressed, std::unique_ptr<Inflater> inflater)
        : in_(std::move(compressed)),
          inflater_(std::move(inflater)),
          buffer_(new std::uint8_t[kCompressedChunk]) {
        // Asks the member, as the parameter has been moved from. A text here makes every read
        // return 0 before the inflater is used.
        error_ = inflater_->startError();
    }

    std::size_t read(char* to, std::size_t n) override;
    [[nodiscard]] const std::string& error() const override { return error_; }

private:
    // Tapes and some transfer tools pad a file with zero bytes, which end
    // the input: takes the bytes in hand, false when any of them is not
    // zero, as nothing else may follow the padding.
    bool takePadding() {
        std::uint8_t* end = span_.in + span_.inLeft;
        if (std::find_if(span_.in, end, [](std::uint8_t b) { return b != 0; }) != end) {
            return false;
        }
        span_.in = end;
        span_.inLeft = 0;
        return true;
    }

    std::unique_ptr<InputSource> in_;
    std::unique_ptr<Inflater> inflater_;
    std::unique_ptr<std::uint8_t[]> buffer_;
    // The input half lives on between reads, as a step may fill the caller's room with compressed
    // bytes left over; read() sets the output half anew.
    InflateSpan span_;
    bool inputEnded_ = false;
    bool inMember_ = false;
    bool finished_ = false;
    bool padded_ = false;
    std::string error_;
};

std::size_t MemberSource::read(char* to, std::size_t n) {
    if (!error_.empty() || finished_ || n == 0) {
        return 0;
    }
    // The span counts in 32 bits, so a larger request is cut: for n = 5000000000 at most
    // 4294967295 bytes come back, and the caller must ask again.
    const auto room = static_cast<std::uint32_t>(std::min<std::size_t>(n, UINT32_MAX));
    span_.out = reinterpret_cast<std::uint8_t*>(to);
    span_.outLeft = room;
    // Goes on until a byte comes out, since returning 0 would mean the end. A header alone, or an
    // empty member, gives no output and takes another round.
    while (span_.outLeft == room) {
        if (span_.inLeft == 0 && !inputEnded_) {
            const std::size_t got =
                in_->read(reinterpret_cast<char*>(buffer_.get()), kCompressedChunk);
            if (got == 0) {
                inputEnded_ = true;
                if (!in_->error().empty()) {
                    error_ = in_->error();
                    return 0;
                }
            }
            span_.in = buffer_.get();
            span_.inLeft = static_cast<std::uint32_t>(got);
        }
        if (span_.inLeft == 0 && inputEnded_) {
            if (inMember_) {
                error_ = kCutShort;
                return 0;
            }
            finished_ = true;
            break;
        }
        // No member can start with a zero byte, as gzip's first byte is 0x1f. The flag outlasts
        // the buffer: if one chunk ends in zeros and the next starts with 0x1f, that is refused,
        // not taken for a new member.
        if (!inMember_ && (padded_ || *span_.in == 0)) {
            padded_ = true;
            if (!takePadding()) {
                error_ = kAfterPadding;
                return 0;
            }
            continue;
        }
        if (!inMember_) {
            // Another member follows the one that ended: a file made of
            // several gzip streams is one input.
            inflater_->startMember();
            inMember_ = true;
        }
        const Inflater::Step step = inflater_->inflate(span_);
        if (step == Inflater::Step::Damaged) {
            error_ = inflater_->reason();
            return 0;
        }
        if (step == Inflater::Step::MemberEnded) {
            inMember_ = false;
        }
    }
    return room - span_.outLeft;
}

}  // namespace

std::unique_ptr<InputSource> InflateMembers(std::unique_ptr<InputSource> compressed,
                                            std::unique_ptr<Inflater> inflater) {
    return std::make_unique<MemberSource>(std::move(compressed), std::move(inflater));
}

}  // namespace tavlo
