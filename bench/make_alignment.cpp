// Writes a generated alignment:
// tavlo-make-alignment TAXA SITES PHYLIP [FASTA] [SEED] [CLUSTER_SIZE]
#include <cstdio>
#include <cstdlib>
#include <string>

#include "alignment_gen.h"

int main(int argc, char** argv) {
    // The count includes the program name, so three to six arguments pass.
    if (argc < 4 || argc > 7) {
        std::fprintf(stderr,
                     "Usage: tavlo-make-alignment TAXA SITES PHYLIP_FILE [FASTA_FILE] [SEED] "
                     "[CLUSTER_SIZE]\n");
        return 2;
    }
    tavlo::bench::AlignmentShape shape;
    shape.taxa = std::strtoull(argv[1], nullptr, 10);
    shape.sites = std::strtoull(argv[2], nullptr, 10);
    // An omitted seed or cluster size keeps the default set in AlignmentShape.
    if (argc > 5) {
        shape.seed = std::strtoull(argv[5], nullptr, 10);
    }
    if (argc > 6) {
        shape.clusterSize = std::strtoull(argv[6], nullptr, 10);
    }
    const tavlo::bench::Alignment a = tavlo::bench::GenerateAlignment(shape);
    if (!tavlo::bench::WritePhylip(a, argv[3])) {
        std::fprintf(stderr, "tavlo-make-alignment: cannot write %s\n", argv[3]);
        return 1;
    }
    // A dash in the FASTA place skips that file, so a seed or cluster size can follow without one.
    // The PHYLIP file is already written here and stays when the FASTA write fails.
    if (argc > 4 && std::string(argv[4]) != "-" && !tavlo::bench::WriteFasta(a, argv[4])) {
        std::fprintf(stderr, "tavlo-make-alignment: cannot write %s\n", argv[4]);
        return 1;
    }
    return 0;
}
