#include "alignment_input.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/taxon_names.h"
#include "convert/interleaved_writer.h"
#include "input/fasta_reader.h"
#include "input/input_source.h"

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
        ConversionOutcome outcome = ConversionPass(reader_, out, matrixFile, mode, matrix,
                                                   ConversionLoops::ThirtyTwo, relaxed_.nameWidth);
        if (outcome.ok && relaxed_.names.size() == matrix.rows()) {
            matrix.names = relaxed_.names;
        }
        return outcome;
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
    matrix.names.reserve(taxa.size());
    for (NamedTaxon& t : taxa) {
        matrix.names.push_back(std::move(t.name));
    }
    matrixFile.write(std::to_string(matrix.rows()));
    matrixFile.lineEnd();
    WriteInterleaved(out, matrix, mode);
    return outcome;
}

bool SiteCountDiffers(const ConversionOutcome& outcome, bool fasta) {
    return !fasta && outcome.ok && outcome.headerSites != static_cast<long long>(outcome.siteCount);
}

std::string SiteCountWarning(const std::string& shownPath, const ConversionOutcome& outcome,
                             bool fasta, bool relaxed, const SiteMatrix* matrix) {
    if (!SiteCountDiffers(outcome, fasta)) {
        return {};
    }
    std::string text = "Warning: infile " + shownPath + ": the header gives " +
                       std::to_string(outcome.headerSites) + " sites, " +
                       std::to_string(outcome.siteCount) + " were read";
    const bool namesFilled =
        !relaxed && matrix != nullptr && !matrix->labels.empty() &&
        std::all_of(matrix->labels.begin(), matrix->labels.end(), [](const std::string& label) {
            return label.size() == kPhylipNameWidth && label.back() != ' ';
        });
    if (namesFilled) {
        text += " (names longer than 10 characters? try --relaxed)";
    }
    return text;
}

std::string SiteCountProblem(const ConversionOutcome& outcome) {
    return "expected " + std::to_string(outcome.headerSites) +
           " sites as the header gives, found " + std::to_string(outcome.siteCount) +
           " (--strict refuses any difference)";
}

std::string DuplicateNameWarning(const std::string& shownPath, const SiteMatrix& matrix) {
    std::unordered_map<std::string_view, std::size_t> seen;
    seen.reserve(matrix.rows());
    for (std::size_t t = 0; t < matrix.rows(); ++t) {
        const auto [at, added] = seen.emplace(matrix.name(t), t);
        if (!added) {
            return "Warning: infile " + shownPath + ": taxa " + std::to_string(at->second + 1) +
                   " and " + std::to_string(t + 1) + " have the same name '" +
                   std::string(matrix.name(t)) + "'";
        }
    }
    return {};
}

std::string JoinWarnings(const std::string& a, const std::string& b) {
    return a.empty() ? b : b.empty() ? a : a + "\n" + b;
}

}  // namespace tavlo
