/*
 * Encodes a Cairo image row by row with libpng, repacking each pixel into three bytes and passing
 * the output to the caller's function. Failed writes are remembered in a Sink and reported at the
 * end, while errors inside libpng arrive by a long jump.
 */
#include "png_writer.h"

#include <png.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace tavlo::plot {

namespace {

struct Sink {
    const std::function<bool(const char*, std::size_t)>* write;
    bool failed = false;
};

// After the first failed write, later data is dropped: encoding runs on to its end, but the
// caller's function is not called again.
void WriteData(png_structp png, png_bytep data, png_size_t length) {
    auto* sink = static_cast<Sink*>(png_get_io_ptr(png));
    if (!sink->failed && !(*sink->write)(reinterpret_cast<const char*>(data), length)) {
        sink->failed = true;
    }
}

// Given no flush function, libpng would use its own, which takes the io pointer for a FILE.
void Flush(png_structp /*png*/) {}

}  // namespace

std::string WritePng(cairo_surface_t* surface,
                     const std::function<bool(const char*, std::size_t)>& write) {
    cairo_surface_flush(surface);
    const int width = cairo_image_surface_get_width(surface);
    const int height = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr) {
        return "out of memory";
    }
    png_infop info = png_create_info_struct(png);
    Sink sink{&write};
    // Built before setjmp, because a long jump must not skip a destructor. Objects that own memory
    // should stay above that point.
    std::vector<png_byte> row(static_cast<std::size_t>(width) * 3);
    // libpng reports its errors by a long jump back here.
    if (info == nullptr || setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_write_struct(&png, &info);
        return sink.failed ? "write error" : "cannot encode the picture";
    }
    png_set_write_fn(png, &sink, WriteData, Flush);
    png_set_compression_level(png, Z_BEST_SPEED);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) {
        // Rows are stride bytes apart, which may be more than width * 4.
        const unsigned char* line = data + static_cast<std::ptrdiff_t>(y) * stride;
        for (int x = 0; x < width; ++x) {
            std::uint32_t pixel = 0;
            // RGB24 is a 32-bit number in the machine's byte order, so it is read whole and split
            // by shifts: 0x123456 gives 0x12, 0x34 and 0x56 on every machine.
            std::memcpy(&pixel, line + static_cast<std::ptrdiff_t>(x) * 4, 4);
            png_byte* out = &row[static_cast<std::size_t>(x) * 3];
            out[0] = static_cast<png_byte>(pixel >> 16U);
            out[1] = static_cast<png_byte>(pixel >> 8U);
            out[2] = static_cast<png_byte>(pixel);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return sink.failed ? "write error" : "";
}

}  // namespace tavlo::plot
