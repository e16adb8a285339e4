#include "input/gzip_source.h"

#include <array>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

namespace tavlo {

namespace {

class NoGzip final : public InputSource {
public:
    std::size_t read(char* /*to*/, std::size_t /*n*/) override { return 0; }
    [[nodiscard]] const std::string& error() const override { return error_; }

private:
    std::string error_ = "the input is gzip-compressed, and this build of Tavlo reads no gzip";
};

// Runs the reads of `inner` on a thread of its own, a few chunks ahead of
// the reader, so that inflating and reading the alignment overlap.
class ReadAhead final : public InputSource {
public:
    explicit ReadAhead(std::unique_ptr<InputSource> inner) : inner_(std::move(inner)) {
        for (Slot& s : slots_) {
            s.data.reset(new char[kChunk]);
        }
    }
    ~ReadAhead() override {
        if (!worker_.joinable()) {
            return;
        }
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        changed_.notify_all();
        worker_.join();
    }
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    // Starts the thread; false when the system gives no further thread (a
    // process limit, or no address space left for its stack).
    bool start() {
        try {
            worker_ = std::thread([this] { fill(); });
        } catch (const std::system_error&) {
            return false;
        }
        return true;
    }
    // The source to read on the caller's thread when start() failed.
    std::unique_ptr<InputSource> inner() { return std::move(inner_); }

    std::size_t read(char* to, std::size_t n) override {
        std::size_t done = 0;
        while (done < n) {
            if (taken_ == 0 || offset_ == slots_[head_].size) {
                if (taken_ != 0) {
                    release();
                }
                std::unique_lock<std::mutex> lock(mutex_);
                changed_.wait(lock, [this] { return full_ > 0 || ended_; });
                if (full_ == 0) {
                    error_ = innerError_;
                    return done;
                }
                taken_ = 1;
                offset_ = 0;
            }
            const Slot& s = slots_[head_];
            const std::size_t part = std::min(n - done, s.size - offset_);
            std::memcpy(to + done, s.data.get() + offset_, part);
            offset_ += part;
            done += part;
        }
        return done;
    }

    [[nodiscard]] const std::string& error() const override { return error_; }

private:
    static constexpr std::size_t kChunk = std::size_t{1} << 18;
    static constexpr std::size_t kSlots = 4;
    struct Slot {
        std::unique_ptr<char[]> data;
        std::size_t size = 0;
    };

    // Hands the slot that the reader has used up back to the worker.
    void release() {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            --full_;
        }
        head_ = (head_ + 1) % kSlots;
        taken_ = 0;
        changed_.notify_all();
    }

    void fill() {
        std::size_t tail = 0;
        for (;;) {
            {
                std::unique_lock<std::mutex> lock(mutex_);
                changed_.wait(lock, [this] { return full_ < kSlots || stop_; });
                if (stop_) {
                    return;
                }
            }
            Slot& s = slots_[tail];
            s.size = inner_->read(s.data.get(), kChunk);
            {
                const std::lock_guard<std::mutex> lock(mutex_);
                if (s.size == 0) {
                    innerError_ = inner_->error();
                    ended_ = true;
                } else {
                    ++full_;
                }
            }
            changed_.notify_all();
            if (s.size == 0) {
                return;
            }
            tail = (tail + 1) % kSlots;
        }
    }

    std::unique_ptr<InputSource> inner_;
    std::array<Slot, kSlots> slots_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::size_t full_ = 0;  // slots filled and not yet used up, the reader's included
    bool ended_ = false;
    bool stop_ = false;
    std::string innerError_;
    // The reader's side, touched by the reader alone.
    std::size_t head_ = 0;
    std::size_t taken_ = 0;  // 1 while the reader holds slot head_
    std::size_t offset_ = 0;
    std::string error_;
    std::thread worker_;
};

}  // namespace

bool HasGzipLibrary(GzipLibrary library) {
#if defined(TAVLO_HAVE_ZLIB)
    constexpr bool kZlib = true;
#else
    constexpr bool kZlib = false;
#endif
#if defined(TAVLO_HAVE_ISAL)
    constexpr bool kIsal = true;
#else
    constexpr bool kIsal = false;
#endif
    return library == GzipLibrary::Isal ? kIsal : kZlib;
}

std::unique_ptr<InputSource> InflatingWith(GzipLibrary library,
                                           std::unique_ptr<InputSource> compressed) {
    if (!HasGzipLibrary(library)) {
        return nullptr;
    }
#if defined(TAVLO_HAVE_ISAL)
    if (library == GzipLibrary::Isal) {
        return IsalInflating(std::move(compressed));
    }
#endif
#if defined(TAVLO_HAVE_ZLIB)
    return ZlibInflating(std::move(compressed));
#else
    static_cast<void>(compressed);
    return nullptr;
#endif
}

std::unique_ptr<InputSource> Inflating(std::unique_ptr<InputSource> compressed) {
    const GzipLibrary library =
        HasGzipLibrary(GzipLibrary::Isal) ? GzipLibrary::Isal : GzipLibrary::Zlib;
    std::unique_ptr<InputSource> inflating = InflatingWith(library, std::move(compressed));
    if (inflating == nullptr) {
        return std::make_unique<NoGzip>();
    }
    auto ahead = std::make_unique<ReadAhead>(std::move(inflating));
    if (!ahead->start()) {
        // Inflating on the reader's thread is slower, and reads the same.
        return ahead->inner();
    }
    return ahead;
}

}  // namespace tavlo
