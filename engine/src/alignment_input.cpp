#include "alignment_input.h"

#include <utility>
#include <vector>

#include "fasta_reader.h"
#include "input_source.h"
#include "interleaved_writer.h"
#include "taxon_names.h"

namespace tavlo {

bool AlignmentInput::open(const std::string& path, const FormatOptions& formats,
                          std::string& error) {
    formats_ = formats;
    OpenedInput opened = OpenInput(path, error);
    if (opened.source == nullptr) {
        return false;
    }
    likelyBytes_ = opened.likelyBytes;
    fasta_ = PeekFirstNonBlank(opened.source) == '>';
    if (!fasta_ && formats.relaxed) {
        relaxed_ = RelayFirstBlock(opened.source, formats.fullNames);
    }
    reader_.openSource(std::move(opened.source), opened.sizeHint);
    return true;
}

ConversionOutcome AlignmentInput::convert(TextWriter& out, TextWriter& matrixFile,
                                          ConversionMode mode, SiteMatrix& matrix) {
    if (!fasta_) {
        if (!relaxed_.ok) {
            ConversionOutcome refused;
            refused.line = relaxed_.line;
            refused.problem = relaxed_.problem;
            return refused;
        }
        return ConversionPass(reader_, out, matrixFile, mode, matrix, ConversionLoops::ThirtyTwo,
                              relaxed_.nameWidth);
    }
    std::vector<NamedTaxon> taxa;
    ConversionOutcome outcome = ReadFasta(reader_, mode, likelyBytes_, matrix, taxa);
    if (!outcome.ok) {
        return outcome;
    }
    NameClash clash;
    if (!MakeLabels(taxa, LabelWidth(taxa, formats_.fullNames), matrix.labels, clash)) {
        outcome.ok = false;
        outcome.line = clash.line;
        outcome.problem = clash.problem;
        return outcome;
    }
    matrixFile.write(std::to_string(matrix.rows()));
    matrixFile.lineEnd();
    WriteInterleaved(out, matrix, mode);
    return outcome;
}

std::string SiteCountWarning(const std::string& shownPath, const ConversionOutcome& outcome,
                             bool fasta) {
    if (fasta || !outcome.ok || outcome.headerSites == static_cast<long long>(outcome.siteCount)) {
        return {};
    }
    return "Warning: infile " + shownPath + ": the header gives " +
           std::to_string(outcome.headerSites) + " sites, " + std::to_string(outcome.siteCount) +
           " were read";
}

}  // namespace tavlo
