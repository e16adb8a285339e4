// What a replaced file hands on to the file that replaces it beyond its
// mode, owner and group: its access control list and its user.* extended
// attributes. A file system without them, such as FAT, goes without.
// POSIX only.
#pragma once

#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

namespace tavlo::platform {

struct ExtendedMetadata {
    std::vector<std::pair<std::string, std::string>> attributes;  // name, value
};

// True for the failures that mean the file system does not keep a mode, an
// owner or an attribute, rather than that something went wrong.
bool NotKeptHere(int error);

// Reads the metadata of the open file `fd`; false with the reason.
bool ReadExtendedMetadata(int fd, ExtendedMetadata& metadata, std::string& error);
// Gives the open file `fd` that metadata, where its file system keeps it.
bool WriteExtendedMetadata(int fd, const ExtendedMetadata& metadata, std::string& error);
// Gives the open file `fd` its mode, where its file system keeps one.
bool SetModeWhereKept(int fd, mode_t mode, std::string& error);

}  // namespace tavlo::platform
