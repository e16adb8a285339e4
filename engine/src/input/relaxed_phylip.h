// Relaxed PHYLIP: the names of the first block end at the first blank and may
// be longer than 10 characters. The header and the first block are read ahead
// and handed on with every name in a field of one width, so that the PHYLIP
// reader applies its own rules to the file unchanged.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "base/refusal.h"
#include "input/input_source.h"

namespace tavlo {

// When not ok, the Refusal says why.
struct RelaxedLayout : Refusal {
    bool ok = true;
    // The width of the name field of the first block as handed on.
    std::size_t nameWidth = 10;
    // The whole name of every taxon of the first block.
    std::vector<std::string> names;
};

// Replaces `source` by the same file with the first block laid out anew: each
// name cut or padded to 10 characters, or with `fullNames` padded to the
// longest name plus one space. Refuses two taxa whose names would be the same.
// A file whose header or first block is not complete is handed on as it is,
// for the PHYLIP reader to refuse.
RelaxedLayout RelayFirstBlock(std::unique_ptr<InputSource>& source, bool fullNames);

}  // namespace tavlo
