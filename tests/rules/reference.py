#!/usr/bin/env python3
"""Site rules and distance models checked against a computation of their own.

Runs tavlo-process with every combination of --ignore-case, --drop and
--model on a small fixture, on examples/primates.phy, and on generated
alignments (nucleotides with ambiguity codes, small letters and runs of
gaps, and protein), and compares each pair's counts, transitions,
transversions and value in the long layout, and the saturation warnings,
with what this script computes site by site. Again with --precision double
at 17 decimals, where every value, and p in each value form, must agree to
1e-13 of itself with the same counts worked in 40-digit decimals; there also
jc69 and k2p with --gamma at a few shapes (Jin and Nei 1990: 3/4 a
[(1 - 4/3 p)^(-1/a) - 1] and a/2 [(1 - 2P - Q)^(-1/a) - 1] + a/4
[(1 - 2Q)^(-1/a) - 1]). And --value differences in every layout under every
drop rule: each pair's whole number of differences, 0 on the diagonal.

Usage: reference.py TAVLO_PROCESS SOURCE_DIR
"""
import decimal
import itertools
import math
import os
import random
import struct
import subprocess
import sys
import tempfile

DROPS = ["both-gaps", "any-gap", "non-acgt", "ambiguous", "none"]
MODELS = ["p", "jc69", "k2p"]


def read_fasta(path):
    names, seqs = [], []
    with open(path) as f:
        for line in f:
            line = line.rstrip("\r\n")
            if line.startswith(">"):
                names.append(line[1:].strip())
                seqs.append("")
            elif line.strip():
                seqs[-1] += "".join(line.split())
    return names, seqs


def read_phylip(path):
    with open(path) as f:
        lines = [l.rstrip("\r\n") for l in f]
    taxa = int(lines[0].split()[0])
    names, seqs = [], []
    body = [l for l in lines[1:]]
    i = 0
    while not body[i].strip():
        i += 1
    for k in range(taxa):
        names.append(body[i + k][:10].strip())
        seqs.append("".join(body[i + k][10:].split()))
    i += taxa
    k = 0
    for line in body[i:]:
        if line.strip():
            seqs[k % taxa] += "".join(line.split())
            k += 1
    return names, seqs


def single(x):
    """x held in single precision, as Tavlo stores its values."""
    return struct.unpack("f", struct.pack("f", x))[0]


def reference(seqs, ignore_case, drop, model, complete=False):
    """Counts and value of every pair (e, j), j < e, in row order; under
    complete deletion every pair leaves out the sites that any pair does."""
    protein = any(c in "EFIJLOPQZ" for s in seqs for c in s.upper())
    # The models read letters without case; U is T wherever letters are
    # read as nucleotides.
    if ignore_case or model != "p":
        seqs = [s.upper() for s in seqs]
    if not protein and (model != "p" or drop in ("non-acgt", "ambiguous")):
        seqs = [s.replace("U", "T").replace("u", "t") for s in seqs]
    ambiguous = set("BJZX?*") | (set() if protein else {"N"})

    def left_out(a, b):
        if drop == "none":
            return False
        if drop == "both-gaps":
            return a == "-" and b == "-"
        if drop == "any-gap":
            return a == "-" or b == "-"
        if drop == "non-acgt":
            return a not in "ACGTU" or b not in "ACGTU"
        return a in ambiguous or b in ambiguous or (a == "-" and b == "-")

    deleted = set()
    if complete:
        for s in range(len(seqs[0]) if seqs else 0):
            column = [q[s] for q in seqs]
            if any(left_out(column[e], column[j]) for e in range(len(column)) for j in range(e)):
                deleted.add(s)
    out = []
    for e in range(1, len(seqs)):
        for j in range(e):
            diffs = compared = transitions = 0
            for s, (a, b) in enumerate(zip(seqs[e], seqs[j])):
                if s in deleted or left_out(a, b):
                    continue
                compared += 1
                if a != b:
                    diffs += 1
                    if (a in "AG" and b in "AG") or (a in "CTU" and b in "CTU"):
                        transitions += 1
            out.append((e, j, diffs, compared, transitions, value(diffs, compared, transitions, model)))
    return protein, out


def value(diffs, compared, transitions, model):
    if compared == 0:
        return math.nan
    p = diffs / compared
    if model == "p":
        return p
    if model == "jc69":
        w = 1 - 4 * p / 3
        return -0.75 * math.log(w) if w > 1e-12 else math.nan
    P = transitions / compared
    Q = (diffs - transitions) / compared
    w1, w2 = 1 - 2 * P - Q, 1 - 2 * Q
    if w1 <= 1e-12 or w2 <= 1e-12:
        return math.nan
    return -0.5 * math.log(w1) - 0.25 * math.log(w2)


def exact(diffs, compared, transitions, model, form, gamma=None):
    """The value in 40-digit decimal arithmetic, NaN where there is none;
    `gamma`, a decimal text, the shape of gamma rates."""
    if compared == 0:
        return math.nan
    with decimal.localcontext() as ctx:
        ctx.prec = 40
        sites = decimal.Decimal(compared)

        def part(w):
            """-ln w, or a (w^(-1/a) - 1) under gamma rates."""
            if gamma is None:
                return -w.ln()
            a = decimal.Decimal(gamma)
            return a * ((-w.ln() / a).exp() - 1)

        p = decimal.Decimal(diffs) / sites
        if model == "p":
            v = {"": p, "--percent": 100 * p, "--similarity": 1 - p,
                 "--percent --similarity": 100 - 100 * p}[form]
            return float(v)
        if model == "jc69":
            w = 1 - 4 * p / 3
            if w <= 0:
                return math.nan
            d = decimal.Decimal("0.75") * part(w)
        else:
            P = decimal.Decimal(transitions) / sites
            Q = decimal.Decimal(diffs - transitions) / sites
            w1, w2 = 1 - 2 * P - Q, 1 - 2 * Q
            if w1 <= 0 or w2 <= 0:
                return math.nan
            d = decimal.Decimal("0.5") * part(w1) + decimal.Decimal("0.25") * part(w2)
        return float(100 * d if form == "--percent" else d)


def long_rows(tavlo, args, path, tmp, label, count):
    """The pairs of a run in the long layout, or None with a failure noted
    when it failed or wrote other than `count` rows."""
    dist = os.path.join(tmp, "dist")
    run = subprocess.run([tavlo, "--format", "long"] + args + [path, os.devnull, dist],
                         capture_output=True, text=True)
    if run.returncode != 0:
        failures.append("%s: exit %d: %s" % (label, run.returncode, run.stderr))
        return None, run
    with open(dist) as f:
        rows = [line.rstrip("\n").split("\t") for line in f][1:]
    if len(rows) != count:
        failures.append("%s: %d rows, expected %d" % (label, len(rows), count))
        return None, run
    return rows, run


def check_double(tavlo, name, path, seqs, tmp):
    """Every model, and p in its four forms, under --precision double."""
    runs = [(ignore_case, drop, model, "", None)
            for ignore_case, drop, model in itertools.product([False, True], DROPS, MODELS)]
    runs += [(False, "both-gaps", "p", form, None)
             for form in ["--percent", "--similarity", "--percent --similarity"]]
    runs += [(False, "both-gaps", model, "--percent", None) for model in ["jc69", "k2p"]]
    # Small shapes make small distances large and take saturated pairs far.
    runs += [(False, drop, model, "", gamma)
             for drop, model, gamma in itertools.product(DROPS, ["jc69", "k2p"],
                                                         ["0.05", "0.5", "2", "37.25"])]
    runs += [(False, "both-gaps", model, "--percent", "0.5") for model in ["jc69", "k2p"]]
    for ignore_case, drop, model, form, gamma in runs:
        args = ((["--ignore-case"] if ignore_case else []) + ["--drop", drop, "--model", model]
                + form.split() + ["--precision", "double", "--decimals", "17"]
                + (["--gamma", gamma] if gamma else []))
        label = "%s %s" % (name, " ".join(args))
        protein, want = reference(seqs, ignore_case, drop, model)
        if protein and (drop == "non-acgt" or model != "p"):
            continue
        rows, _ = long_rows(tavlo, args, path, tmp, label, len(want))
        if rows is None:
            continue
        for row, (e, j, diffs, compared, transitions, _) in zip(rows, want):
            v = exact(diffs, compared, transitions, model, form, gamma)
            if math.isnan(v):
                ok = row[4] == "NaN"
            else:
                # 1 - p carries the rounding of p, up to half a unit of 1.
                slack = 1.2e-16 if "--similarity" in form else 0.0
                ok = (row[4] != "NaN" and len(row[4].split(".")[-1]) == 17
                      and abs(float(row[4]) - v) <= 1e-13 * abs(v) + slack)
            if not ok:
                failures.append("%s: pair %d-%d value %s, expected %r" % (label, e, j, row[4], v))
                break


LAYOUTS = ["phylip", "square", "tsv", "csv", "long"]


def read_counts(layout, lines, names):
    """The matrix of written counts, None where a layout leaves a cell out."""
    taxa = len(names)
    cells = [[None] * taxa for _ in range(taxa)]
    if layout == "long":
        index = {n: k for k, n in enumerate(names)}
        for line in lines[1:]:
            row = line.split("\t")
            if row[2] != row[4]:
                raise ValueError("value %s is not the differences %s" % (row[4], row[2]))
            e, j = index[row[0]], index[row[1]]
            cells[e][j] = row[4]
        return cells
    if layout in ("tsv", "csv"):
        rows = [line.split("\t" if layout == "tsv" else ",")[1:] for line in lines[1:]]
    else:
        rows = [line[13:].split() for line in lines[1:]]
    for e, row in enumerate(rows):
        for j, text in enumerate(row):
            cells[e][j] = text
    return cells


def check_differences(tavlo, name, path, names, seqs, tmp):
    for ignore_case, drop, layout in itertools.product([False, True], DROPS, LAYOUTS):
        args = (["--ignore-case"] if ignore_case else []) + ["--drop", drop]
        args += ["--format", layout, "--value", "differences", "--decimals", "6"]
        label = "%s %s" % (name, " ".join(args))
        protein, want = reference(seqs, ignore_case, drop, "p")
        if protein and drop == "non-acgt":
            continue
        dist = os.path.join(tmp, "dist")
        run = subprocess.run([tavlo] + args + [path, os.devnull, dist],
                             capture_output=True, text=True)
        if run.returncode != 0:
            failures.append("%s: exit %d: %s" % (label, run.returncode, run.stderr))
            continue
        with open(dist) as f:
            lines = [line.rstrip("\n") for line in f]
        expect = [[None] * len(seqs) for _ in seqs]
        for e, j, diffs, _, _, _ in want:
            expect[e][j] = str(diffs)
            if layout != "phylip" and layout != "long":
                expect[j][e] = str(diffs)
        if layout not in ("phylip", "long"):
            for e in range(len(seqs)):
                expect[e][e] = "0"
        try:
            got = read_counts(layout, lines, names)
        except (ValueError, IndexError, KeyError) as fault:
            failures.append("%s: %s" % (label, fault))
            continue
        if got != expect:
            failures.append("%s: counts %s, expected %s" % (label, got, expect))


def generate(path, taxa, sites, letters, seed, small=False, gap_runs=False):
    rng = random.Random(seed)
    ancestor = [rng.choice(letters) for _ in range(sites)]
    with open(path, "w") as f:
        for t in range(taxa):
            noise = (t * 13) % 70
            row = [rng.choice(letters) if rng.randrange(100) < noise else c for c in ancestor]
            if gap_runs:
                for start in range(t % 5 * 40, sites, 230):
                    for i in range(start, min(sites, start + 17 + t % 3)):
                        row[i] = "-"
            if small and t % 4 == 1:
                row = [c.lower() for c in row]
            f.write(">taxon%d\n%s\n" % (t, "".join(row)))


failures = []


def check(tavlo, name, path, names, seqs, tmp):
    cases = [(i, d, m, False) for i, d, m in itertools.product([False, True], DROPS, MODELS)]
    cases += [(False, d, m, True) for d, m in itertools.product(DROPS, MODELS)]
    for ignore_case, drop, model, complete in cases:
        args = (["--ignore-case"] if ignore_case else []) + ["--drop", drop, "--model", model]
        args += ["--deletion", "complete"] if complete else []
        label = "%s %s" % (name, " ".join(args))
        protein, want = reference(seqs, ignore_case, drop, model, complete)
        if protein and (drop == "non-acgt" or model != "p"):
            run = subprocess.run([tavlo] + args + [path, os.devnull, os.path.join(tmp, "dist")],
                                 capture_output=True, text=True)
            if run.returncode != 1 or "reads as protein" not in run.stderr:
                failures.append("%s: expected a refusal for protein, got %d %s"
                                % (label, run.returncode, run.stderr))
            continue
        rows, run = long_rows(tavlo, args, path, tmp, label, len(want))
        if rows is None:
            continue
        saturated = []
        for row, (e, j, diffs, compared, transitions, v) in zip(rows, want):
            got = row[:4] + (row[5:] if model == "k2p" else [])
            expect = [names[e], names[j], str(diffs), str(compared)]
            if model == "k2p":
                expect += [str(transitions), str(diffs - transitions)]
            if got != expect:
                failures.append("%s: %s, expected %s" % (label, got, expect))
                break
            if math.isnan(v):
                ok = row[4] == "NaN"
                if compared > 0:
                    saturated.append((names[j], names[e]))
            else:
                # p is held in single precision, a corrected distance in double.
                held = single(v) if model == "p" else v
                ok = row[4] != "NaN" and abs(float(row[4]) - held) <= 0.5e-4 + 1e-9
            if not ok:
                failures.append("%s: pair %s-%s value %s, expected %r" % (label, names[e], names[j], row[4], v))
                break
        warned = [line for line in run.stderr.splitlines() if "saturation" in line]
        expect_warned = ["Warning: the pair '%s' and '%s' is beyond the saturation of the %s "
                         "distance; its value is NaN." % (a, b, model) for a, b in saturated[:10]]
        if len(saturated) > 10:
            expect_warned.append("Warning: %d more pairs are beyond the saturation of the %s "
                                 "distance; their values are NaN." % (len(saturated) - 10, model))
        if warned != expect_warned:
            failures.append("%s: warnings %s, expected %s" % (label, warned, expect_warned))


def main():
    tavlo, source = sys.argv[1], sys.argv[2]
    with tempfile.TemporaryDirectory() as tmp:
        cases = [("rules.fa", os.path.join(source, "tests/data/rules.fa")),
                 ("primates.phy", os.path.join(source, "examples/primates.phy"))]
        dna = os.path.join(tmp, "dna.fa")
        generate(dna, 23, 700, "ACGTACGTACGTRYN?-U", 5, small=True, gap_runs=True)
        cases.append(("generated dna", dna))
        protein = os.path.join(tmp, "protein.fa")
        generate(protein, 9, 150, "ACDEFGHIKLMNPQRSTVWYXBZ-?", 7)
        cases.append(("generated protein", protein))
        for name, path in cases:
            names, seqs = (read_phylip if path.endswith(".phy") else read_fasta)(path)
            check(tavlo, name, path, names, seqs, tmp)
            check_double(tavlo, name, path, seqs, tmp)
            check_differences(tavlo, name, path, names, seqs, tmp)
    for f in failures[:20]:
        print("FAIL:", f)
    if not failures:
        print("ok   every rule and model agrees with the reference")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
