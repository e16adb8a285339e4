/*
 * Hands out a C stream for a named file or standard input, with the size taken by fstat from the
 * open descriptor, so that it belongs to the very file being read.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/input_file.h"

namespace tavlo::platform {

std::FILE* OpenInput(const std::string& path, std::size_t& size, std::string& error) {
    size = 0;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        error = std::strerror(errno);
        return nullptr;
    }
    struct stat st {};
    if (fstat(fileno(file), &st) == 0) {
        // Opening a folder for reading succeeds here; without this test the error would come only
        // at the first read.
        if (S_ISDIR(st.st_mode)) {
            std::fclose(file);
            error = std::strerror(EISDIR);
            return nullptr;
        }
        if (S_ISREG(st.st_mode)) {
            size = static_cast<std::size_t>(st.st_size);
            // The system may then read ahead further.
            ::posix_fadvise(fileno(file), 0, 0, POSIX_FADV_SEQUENTIAL);
        }
    }
    return file;
}

std::FILE* StandardInput(std::size_t& size) {
    size = 0;
    struct stat st {};
    if (fstat(STDIN_FILENO, &st) == 0 && S_ISREG(st.st_mode)) {
        size = static_cast<std::size_t>(st.st_size);
    }
    return stdin;
}

}  // namespace tavlo::platform
