/*
 * Runs PlainProcess on three paths and turns its result into exit status.
 */
#include <cstdio>

#include "plain_process.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "Usage: tavlo-plain-process IN OUT PDIST\n");
        return 2;
    }
    return tavlo::bench::PlainProcess(argv[1], argv[2], argv[3]) ? 0 : 1;
}
