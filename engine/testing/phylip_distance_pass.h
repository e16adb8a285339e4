// The distance pass with the matrix file in the PHYLIP layout and the default
// site rules, for tests, fuzzing and benchmarks; runs pick their layout and
// rules and call DistancePass with them.
#pragma once

#include "base/instruction_tier.h"
#include "base/run_progress.h"
#include "base/site_matrix.h"
#include "base/text_writer.h"
#include "tavlo/tavlo.h"

namespace tavlo {

void PhylipDistancePass(TextWriter& matrixFile, TextWriter& statisticsFile,
                        const ProcessSettings& settings, const SiteMatrix& matrix, unsigned threads,
                        RunProgress* progress = nullptr, InstructionTier widest = kWidestTier);

}  // namespace tavlo
