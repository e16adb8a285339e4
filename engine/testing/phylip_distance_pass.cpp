/*
 * Runs DistancePass with a PHYLIP layout writer built from the matrix and settings. The writer is
 * owned here and lives until the pass returns; the two optional arguments before the instruction
 * tier are passed as null.
 */
#include "phylip_distance_pass.h"

#include <memory>

#include "distance_pass.h"
#include "output/matrix_layout.h"

namespace tavlo {

void PhylipDistancePass(TextWriter& matrixFile, TextWriter& statisticsFile,
                        const ProcessSettings& settings, const SiteMatrix& matrix, unsigned threads,
                        RunProgress* progress, InstructionTier widest) {
    const std::unique_ptr<MatrixLayoutWriter> layout =
        MakeLayoutWriter(MatrixLayout::Phylip, matrix, settings);
    DistancePass(matrixFile, statisticsFile, settings, matrix, threads, *layout, progress, nullptr,
                 nullptr, widest);
}

}  // namespace tavlo
