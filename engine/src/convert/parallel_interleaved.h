// Writing the interleaved alignment on several threads: runs of blocks are
// formatted into texts of their own on the pool's threads, each text's room
// used again, and written in order by the caller, so that the bytes are
// WriteInterleaved's and memory holds a few texts, not the whole output.
#pragma once

#include "base/site_matrix.h"
#include "base/text_writer.h"
#include "tavlo/tavlo.h"

namespace tavlo {

// As WriteInterleaved, on up to `threads` threads (0: one per usable core);
// a small alignment or one thread is written as WriteInterleaved writes it.
void WriteInterleavedOnThreads(TextWriter& out, const SiteMatrix& matrix, ConversionMode mode,
                               unsigned threads);

}  // namespace tavlo
