# Tavlo's distances against ape's, on ape's woodmouse set in small letters
# and on generated protein with common gaps: dist.dna raw, JC69 and K80
# with pairwise and complete deletion and with gamma-distributed rates,
# and dist.aa scaled (every site compared). Usage: Rscript ape.R TAVLO_PROCESS
# Exits with 77 where ape is missing.
args <- commandArgs(trailingOnly = TRUE)
tavlo <- args[1]
scratch <- tempfile("tavlo-ape")
dir.create(scratch)
on.exit(unlink(scratch, recursive = TRUE))
if (!suppressWarnings(requireNamespace("ape", quietly = TRUE))) {
  cat("SKIP: the R package ape is missing; install the Debian package r-cran-ape\n")
  quit(status = 77)
}
library(ape)
failures <- 0

# Tavlo's matrix of `input` in the tsv layout at full precision.
tavlo_matrix <- function(input, options) {
  out <- file.path(scratch, "tavlo.tsv")
  status <- system2(tavlo, c(options, "--format", "tsv", "--precision", "double",
                             "--decimals", "17", "--stats", "none", input, "/dev/null", out),
                    stdout = FALSE, stderr = FALSE)
  if (status != 0) stop(paste("tavlo-process failed:", paste(options, collapse = " ")))
  m <- as.matrix(read.delim(out, row.names = 1, check.names = FALSE,
                            na.strings = "NaN"))
  m
}

compare <- function(label, theirs, ours) {
  theirs <- as.matrix(theirs)
  ours <- ours[rownames(theirs), colnames(theirs)]
  worst <- max(abs(theirs - ours) / pmax(1, abs(theirs)), na.rm = TRUE)
  same_missing <- identical(is.na(theirs), is.na(ours))
  if (!same_missing || worst > 1e-12) {
    cat(sprintf("FAIL: %s: largest difference %g, NaN where ape has it: %s\n", label, worst,
                same_missing))
    failures <<- failures + 1
  } else {
    cat(sprintf("ok: %s (largest difference %g)\n", label, worst))
  }
}

data(woodmouse)
dna <- file.path(scratch, "woodmouse.fa")
write.FASTA(woodmouse, dna)
# Small letters in the sequences only; the names stay as they are.
lines <- readLines(dna)
writeLines(ifelse(startsWith(lines, ">"), lines, tolower(lines)), dna)
models <- list(raw = c("--ignore-case"), JC69 = c("--model", "jc69"), K80 = c("--model", "k2p"))
for (model in names(models)) {
  for (pairwise in c(TRUE, FALSE)) {
    options <- c(models[[model]], "--drop", "non-acgt",
                 if (pairwise) character() else c("--deletion", "complete"))
    compare(sprintf("dist.dna %s, pairwise.deletion = %s", model, pairwise),
            dist.dna(woodmouse, model = model, pairwise.deletion = pairwise),
            tavlo_matrix(dna, options))
  }
}

for (model in c("JC69", "K80")) {
  for (alpha in c(0.5, 2)) {
    options <- c(models[[model]], "--drop", "non-acgt", "--gamma", as.character(alpha))
    compare(sprintf("dist.dna %s, gamma = %g", model, alpha),
            dist.dna(woodmouse, model = model, gamma = alpha, pairwise.deletion = TRUE),
            tavlo_matrix(dna, options))
  }
}

set.seed(11)
letters_aa <- strsplit("ACDEFGHIKLMNPQRSTVWY", "")[[1]]
root <- sample(letters_aa, 300, replace = TRUE)
rows <- lapply(1:12, function(t) {
  row <- root
  changed <- sample(300, 20 + 5 * t)
  row[changed] <- sample(letters_aa, length(changed), replace = TRUE)
  row[(100 + t):(130 + t)] <- "-"  # gaps that several rows share
  paste(row, collapse = "")
})
protein <- file.path(scratch, "protein.fa")
writeLines(paste0(">p", 1:12, "\n", unlist(rows)), protein)
aa <- as.matrix(read.FASTA(protein, type = "AA"))
compare("dist.aa scaled", dist.aa(aa, scaled = TRUE), tavlo_matrix(protein, c("--drop", "none")))

unlink(scratch, recursive = TRUE)
quit(status = if (failures == 0) 0 else 1)
