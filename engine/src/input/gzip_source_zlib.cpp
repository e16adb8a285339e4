/*
 * Inflates gzip members with zlib, as the Inflater that the shared member loop drives. One
 * z_stream serves all members of an input and is reset before each. Every step lends it the
 * caller's span and writes the new positions back.
 */
#include <zlib.h>

#include <memory>
#include <string>

#include "input/gzip_members.h"
#include "input/gzip_source.h"

namespace tavlo {

namespace {

class ZlibInflater final : public Inflater {
public:
    ZlibInflater() {
        // 16 + 15: a gzip wrapper and the largest window.
        started_ = inflateInit2(&z_, 16 + MAX_WBITS) == Z_OK;
    }
    // Also runs after a failed start: the zeroed stream then has no state, and inflateEnd only
    // returns an error.
    ~ZlibInflater() override { inflateEnd(&z_); }
    ZlibInflater(const ZlibInflater&) = delete;
    ZlibInflater& operator=(const ZlibInflater&) = delete;

    [[nodiscard]] const char* startError() const override {
        return started_ ? "" : "cannot start zlib";
    }
    void startMember() override { inflateReset(&z_); }
    Step inflate(InflateSpan& span) override {
        z_.next_in = span.in;
        z_.avail_in = span.inLeft;
        z_.next_out = span.out;
        z_.avail_out = span.outLeft;
        const int r = ::inflate(&z_, Z_NO_FLUSH);
        span.in = z_.next_in;
        span.inLeft = z_.avail_in;
        span.out = z_.next_out;
        span.outLeft = z_.avail_out;
        if (r == Z_STREAM_END) {
            return Step::MemberEnded;
        }
        // Z_BUF_ERROR means that no progress was possible with these bytes and this room; the
        // stream stays usable, so the loop may call again with more.
        if (r != Z_OK && r != Z_BUF_ERROR) {
            // zlib may leave msg null, which must not be appended to a string.
            reason_ = std::string("gzip data damaged: ") +
                      (z_.msg != nullptr ? z_.msg : "not a valid deflate stream");
            return Step::Damaged;
        }
        return Step::Going;
    }
    [[nodiscard]] const char* reason() const override { return reason_.c_str(); }

private:
    z_stream z_{};
    bool started_ = false;
    std::string reason_;
};

}  // namespace

std::unique_ptr<InputSource> ZlibInflating(std::unique_ptr<InputSource> compressed) {
    return InflateMembers(std::move(compressed), std::make_unique<ZlibInflater>());
}

}  // namespace tavlo
