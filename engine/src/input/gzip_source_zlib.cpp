#include <zlib.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <string>

#include "input/gzip_padding.h"
#include "input/gzip_source.h"

namespace tavlo {

namespace {

constexpr std::size_t kCompressedChunk = std::size_t{1} << 18;

class ZlibSource final : public InputSource {
public:
    explicit ZlibSource(std::unique_ptr<InputSource> compressed)
        : in_(std::move(compressed)), buffer_(new unsigned char[kCompressedChunk]) {
        // 16 + 15: a gzip wrapper and the largest window.
        if (inflateInit2(&z_, 16 + MAX_WBITS) != Z_OK) {
            error_ = "cannot start zlib";
        }
    }
    ~ZlibSource() override { inflateEnd(&z_); }

    std::size_t read(char* to, std::size_t n) override {
        if (!error_.empty() || finished_ || n == 0) {
            return 0;
        }
        n = n > UINT_MAX ? UINT_MAX : n;
        z_.next_out = reinterpret_cast<unsigned char*>(to);
        z_.avail_out = static_cast<uInt>(n);
        while (z_.avail_out == n) {
            if (z_.avail_in == 0 && !inputEnded_) {
                const std::size_t got =
                    in_->read(reinterpret_cast<char*>(buffer_.get()), kCompressedChunk);
                if (got == 0) {
                    inputEnded_ = true;
                    if (!in_->error().empty()) {
                        error_ = in_->error();
                        return 0;
                    }
                }
                z_.next_in = buffer_.get();
                z_.avail_in = static_cast<uInt>(got);
            }
            if (z_.avail_in == 0 && inputEnded_) {
                if (inMember_) {
                    error_ = "the gzip data ends early: the file is cut short";
                    return 0;
                }
                finished_ = true;
                break;
            }
            if (!inMember_ && (padded_ || *z_.next_in == 0)) {
                padded_ = true;
                if (!ConsumeZeroPadding(z_.next_in, z_.avail_in)) {
                    error_ = kAfterPadding;
                    return 0;
                }
                continue;
            }
            if (!inMember_) {
                // Another member follows the one that ended: a file made of
                // several gzip streams is one input.
                inflateReset(&z_);
                inMember_ = true;
            }
            const int r = inflate(&z_, Z_NO_FLUSH);
            if (r == Z_STREAM_END) {
                inMember_ = false;
            } else if (r != Z_OK && r != Z_BUF_ERROR) {
                error_ = std::string("gzip data damaged: ") +
                         (z_.msg != nullptr ? z_.msg : "not a valid deflate stream");
                return 0;
            }
        }
        return n - z_.avail_out;
    }

    [[nodiscard]] const std::string& error() const override { return error_; }

private:
    std::unique_ptr<InputSource> in_;
    std::unique_ptr<unsigned char[]> buffer_;
    z_stream z_{};
    bool inputEnded_ = false;
    bool inMember_ = false;
    bool finished_ = false;
    bool padded_ = false;
    std::string error_;
};

}  // namespace

std::unique_ptr<InputSource> ZlibInflating(std::unique_ptr<InputSource> compressed) {
    return std::make_unique<ZlibSource>(std::move(compressed));
}

}  // namespace tavlo
