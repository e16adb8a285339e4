#!/usr/bin/env python3
"""Checks tavlo-process's files with programs that read the same formats.

Usage: interop.py CASE TAVLO_PROCESS SOURCE_DIR

Each case exits 0 when it passes, 1 when it fails and 77 when the program it
needs is not installed (ctest reports that as skipped).
"""

import csv
import gzip
import math
import os
import re
import shutil
import subprocess
import sys
import tempfile
import warnings

SKIP = 77
DOCS = "/usr/share/doc"
BIOPYTHON_TESTS = f"{DOCS}/python-biopython-doc/Tests"
PHYLIP_HTML = f"{DOCS}/phylip/html/doc"
CLUSTALW_EXAMPLES = f"{DOCS}/clustalw/examples/tests.clustalw"


class Skip(Exception):
    pass


def primates(source):
    return os.path.join(source, "examples", "primates.phy")


def hominoids(source):
    """The gap-free part of the primates alignment."""
    return os.path.join(source, "tests", "interop", "data", "hominoids.phy")


def need(module, package):
    warnings.simplefilter("ignore")
    try:
        return __import__(module, fromlist=["_"])
    except ImportError as e:
        raise Skip(f"Python module {module} not available ({e}); install the Debian package {package}")


def run_tavlo(tavlo, infile, outfile, pdist, *options):
    proc = subprocess.run([tavlo, *options, infile, outfile, pdist],
                          capture_output=True, text=True)
    if proc.returncode != 0:
        raise AssertionError(f"tavlo-process {' '.join(options)} {infile} failed "
                             f"({proc.returncode}): {proc.stderr.strip()}")


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


def crlf_copy(src, dst):
    with open(dst, "wb") as f:
        f.write(read_bytes(src).replace(b"\r\n", b"\n").replace(b"\n", b"\r\n"))


# --- an independent reading of the alignment format --------------------------

def is_site(c):
    return "-" <= c <= "z"


def parse_alignment(path):
    """Returns (labels, sites per taxon, blocks as lists of lines)."""
    with open(path, newline=None) as f:
        lines = f.read().split("\n")
    while lines and not lines[0].strip():
        lines.pop(0)
    n = int(lines[0].split()[0])
    body = lines[1:]
    first, rest = body[:n], body[n:]
    blocks = [first]
    group = []
    for line in rest:
        if line.strip() == "":
            if group:
                blocks.append(group)
                group = []
        else:
            group.append(line)
    if group:
        blocks.append(group)
    for b in blocks:
        assert len(b) == n, f"{path}: a block of {len(b)} lines for {n} taxa"
    labels = [line[:10].ljust(10) for line in first]
    sites = ["".join(c for c in line[10:] if is_site(c)) for line in first]
    for b in blocks[1:]:
        for t, line in enumerate(b):
            sites[t] += "".join(c for c in line if is_site(c))
    return labels, sites, blocks


def counts(a, b):
    diffs = compared = 0
    for x, y in zip(a, b):
        if x == "-" and y == "-":
            continue
        compared += 1
        diffs += x != y
    return diffs, compared


def point_form(blocks):
    """The point form of every block, line by line, as the format defines it."""
    out = []
    for k, block in enumerate(blocks):
        start = 10 if k == 0 else 0
        ref = block[0]
        conv = [ref]
        for line in block[1:]:
            chars = list(line)
            for i in range(start, min(len(line), len(ref))):
                if chars[i] == ref[i] and chars[i] != " ":
                    chars[i] = "."
            conv.append("".join(chars))
        out.append(conv)
    return out


def read_matrix(path):
    with open(path) as f:
        lines = f.read().split("\n")
    n = int(lines[0])
    rows = lines[1:1 + n]
    labels = [rows[0]] + [r[:13].rstrip().ljust(10) for r in rows[1:]]
    values = [[float(v) for v in r[13:].split()] for r in rows[1:]]
    return labels, values, rows


def read_stats(path):
    with open(path) as f:
        lines = f.read().split("\n")
    assert lines[0] == ("Number of differences / number of sites compared "
                        "(common gaps removed!)"), lines[0]
    rows = [line for line in lines[3:] if line]
    return [[(int(d), int(c)) for d, c in re.findall(r"(\d+)/\s*(\d+)", r[13:])] for r in rows]


def check_counts(inp, pdist, decimals=4):
    """The matrix and statistics files against counts taken here."""
    labels, sites, _ = parse_alignment(inp)
    mlabels, values, _ = read_matrix(pdist)
    stats = read_stats(pdist + "_stat.txt")
    assert mlabels == labels, f"labels {mlabels} != {labels}"
    for e in range(1, len(sites)):
        for j in range(e):
            d, c = counts(sites[e], sites[j])
            assert stats[e - 1][j] == (d, c), \
                f"{labels[e]}/{labels[j]}: stats {stats[e - 1][j]} != {(d, c)}"
            v = values[e - 1][j]
            if c == 0:
                assert math.isnan(v), f"{labels[e]}/{labels[j]}: {v} for no sites"
            else:
                assert abs(v - d / c) <= 0.5 * 10 ** -decimals + 1e-7, \
                    f"{labels[e]}/{labels[j]}: {v} != {d}/{c}"
    return labels, sites


# --- where the real alignments come from -------------------------------------

def phylip_test_data(page):
    def get(dst):
        path = f"{PHYLIP_HTML}/{page}"
        if not os.path.exists(path):
            return None
        with open(path, errors="replace") as f:
            html = f.read()
        m = re.search(r"TEST DATA SET.*?<PRE>[ \t]*\n(.*?)</PRE>", html, re.S | re.I)
        if not m:
            return None
        with open(dst, "w") as f:
            f.write(m.group(1))
        return dst
    return get


def shipped(path):
    def get(dst):
        if os.path.exists(path):
            shutil.copyfile(path, dst)
            return dst
        if os.path.exists(path + ".gz"):
            with gzip.open(path + ".gz", "rb") as src, open(dst, "wb") as f:
                f.write(src.read())
            return dst
        return None
    return get


def clustalw_alignment(dst):
    clustalw = shutil.which("clustalw")
    data = f"{CLUSTALW_EXAMPLES}/nuc.data"
    if not clustalw or not os.path.exists(data):
        return None
    work = os.path.dirname(dst)
    shutil.copyfile(data, os.path.join(work, "nuc.data"))
    subprocess.run([clustalw, "-infile=nuc.data", "-output=PHYLIP"], cwd=work,
                   capture_output=True)
    made = os.path.join(work, "nuc.phy")
    if not os.path.exists(made):
        return None
    os.replace(made, dst)
    return dst


REAL_ALIGNMENTS = [
    ("PHYLIP dnadist test data", "phylip-doc", phylip_test_data("dnadist.html")),
    ("PHYLIP dnapars test data", "phylip-doc", phylip_test_data("dnapars.html")),
    ("Biopython interlaced.phy", "python-biopython-doc",
     shipped(f"{BIOPYTHON_TESTS}/Phylip/interlaced.phy")),
    ("Biopython interlaced2.phy", "python-biopython-doc",
     shipped(f"{BIOPYTHON_TESTS}/Phylip/interlaced2.phy")),
    ("Biopython reference_dna2.phy", "python-biopython-doc",
     shipped(f"{BIOPYTHON_TESTS}/Phylip/reference_dna2.phy")),
    ("Biopython PAML alignment.phylip", "python-biopython-doc",
     shipped(f"{BIOPYTHON_TESTS}/PAML/Alignments/alignment.phylip")),
    ("clustalw alignment of its nuc.data", "clustalw", clustalw_alignment),
]


def case_real(tavlo, source, work):
    """Round trip and counts on alignments that Debian's packages ship."""
    done, missing = 0, []
    for name, package, get in REAL_ALIGNMENTS:
        here = tempfile.mkdtemp(dir=work)
        inp = get(os.path.join(here, "in.phy"))
        if inp is None:
            missing.append(f"{name} ({package})")
            continue
        point, back = os.path.join(here, "point.phy"), os.path.join(here, "back.phy")
        run_tavlo(tavlo, inp, point, os.path.join(here, "a.dist"), "--to-point")
        run_tavlo(tavlo, point, back, os.path.join(here, "b.dist"), "--to-normal")

        original = read_bytes(inp).split(b"\n")
        returned = read_bytes(back).split(b"\n")
        assert original[0].split() == returned[0].split(), f"{name}: header {returned[0]!r}"
        assert original[1:] == returned[1:], f"{name}: normal -> point -> normal changed the file"

        _, _, blocks = parse_alignment(inp)
        _, _, point_blocks = parse_alignment(point)
        assert point_blocks == point_form(blocks), f"{name}: point form differs"

        for dist in ("a.dist", "b.dist"):
            check_counts(inp, os.path.join(here, dist))
        assert read_bytes(os.path.join(here, "a.dist")) == read_bytes(os.path.join(here, "b.dist"))
        labels, sites = parse_alignment(inp)[:2]
        print(f"ok   {name}: {len(labels)} taxa, {len(sites[0])} sites")
        done += 1
    for m in missing:
        print(f"skip {m}: not installed")
    if done == 0:
        raise Skip("none of the alignments is installed: " + "; ".join(missing))


def case_alignio(tavlo, source, work):
    """Bio.AlignIO reads our normal-form output as it reads the input."""
    AlignIO = need("Bio.AlignIO", "python3-biopython")
    for lf in (primates(source), hominoids(source)):
        crlf = os.path.join(work, "crlf-" + os.path.basename(lf))
        crlf_copy(lf, crlf)
        for inp in (lf, crlf):
            point = os.path.join(work, "point.phy")
            normal = os.path.join(work, "normal.phy")
            run_tavlo(tavlo, inp, point, os.path.join(work, "p.dist"), "--to-point")
            run_tavlo(tavlo, point, normal, os.path.join(work, "n.dist"), "--to-normal")
            want = AlignIO.read(inp, "phylip")
            got = AlignIO.read(normal, "phylip")
            assert [r.id for r in got] == [r.id for r in want], (inp, [r.id for r in got])
            assert [str(r.seq) for r in got] == [str(r.seq) for r in want], inp
            labels, sites, _ = parse_alignment(inp)
            assert [r.id for r in got] == [lab.strip() for lab in labels]
            assert [str(r.seq) for r in got] == sites
            print(f"ok   {os.path.basename(inp)}: {len(got)} taxa, {got.get_alignment_length()} sites")


def case_identity(tavlo, source, work):
    """DistanceCalculator('identity') agrees with our counts where there are no gaps."""
    AlignIO = need("Bio.AlignIO", "python3-biopython")
    tc = need("Bio.Phylo.TreeConstruction", "python3-biopython")
    inp = hominoids(source)
    aln = AlignIO.read(inp, "phylip")
    assert not any("-" in str(r.seq) for r in aln), "the fixture must be gap-free"
    pdist = os.path.join(work, "h.dist")
    for options, convert in (((), lambda p: p), (("--similarity", "--percent", "--decimals", "2"),
                                                  lambda p: 100 - 100 * p)):
        run_tavlo(tavlo, inp, os.path.join(work, "h.out"), pdist, *options)
        dm = tc.DistanceCalculator("identity").get_distance(aln)
        stats = read_stats(pdist + "_stat.txt")
        _, values, _ = read_matrix(pdist)
        tol = 0.005 if options else 0.00005
        for e in range(1, len(aln)):
            for j in range(e):
                d, c = stats[e - 1][j]
                assert c == aln.get_alignment_length()
                assert math.isclose(dm[e, j], d / c, abs_tol=1e-12), (e, j, dm[e, j], d, c)
                assert abs(values[e - 1][j] - convert(dm[e, j])) <= tol + 1e-9, \
                    (options, e, j, values[e - 1][j], dm[e, j])
    print(f"ok   {len(aln)} taxa: identity distances equal differences / sites")


def case_skbio(tavlo, source, work):
    """scikit-bio's PHYLIP distance-matrix reader reads our file back."""
    skbio = need("skbio", "python3-skbio")
    from skbio.io import io_registry
    formats = io_registry.list_read_formats(skbio.DistanceMatrix)
    fmt = next((f for f in ("phylip_dm", "phylip") if f in formats), None)
    if fmt is None:
        raise Skip(f"scikit-bio {skbio.__version__} has no PHYLIP distance-matrix reader "
                   f"(it reads {', '.join(formats)}); interop.neighbor reads the values back")
    inp = primates(source)
    pdist = os.path.join(work, "p.dist")
    run_tavlo(tavlo, inp, os.path.join(work, "p.out"), pdist)
    labels, values, _ = read_matrix(pdist)
    dm = skbio.DistanceMatrix.read(pdist, format=fmt, strict=True)
    assert list(dm.ids) == [lab.strip() for lab in labels], dm.ids
    for e in range(1, len(labels)):
        for j in range(e):
            assert dm[dm.ids[e], dm.ids[j]] == values[e - 1][j]


def case_missing(tavlo, source, work):
    """pandas reads NaN, our value for a pair without compared sites, as missing."""
    pd = need("pandas", "python3-pandas")
    inp = os.path.join(work, "gaps.phy")
    with open(inp, "w") as f:
        f.write("4 6\nAlpha     ACGTAC\nBeta      ---TAC\nGamma     ------\n"
                "Delta     ------\n")
    pdist = os.path.join(work, "gaps.dist")
    run_tavlo(tavlo, inp, os.path.join(work, "gaps.out"), pdist)
    check_counts(inp, pdist)
    frame = pd.read_csv(pdist, sep=r"\s+", skiprows=2, header=None, index_col=0,
                        names=["taxon", 0, 1, 2, 3])
    assert list(frame.index) == ["Beta", "Gamma", "Delta"], frame.index
    assert pd.isna(frame.loc["Delta", 2]), "Gamma/Delta should be missing"
    assert frame.notna().sum().sum() == 5, frame
    assert list(frame.loc["Delta", [0, 1]]) == [1.0, 1.0], frame


def lower_triangle(pdist):
    """The values of a lower-triangular matrix file, by pair of names."""
    with open(pdist) as f:
        lines = f.read().splitlines()
    names = [lines[1].split()[0]]
    values = {}
    for line in lines[2:]:
        words = line.split()
        for j, v in enumerate(words[1:]):
            values[(words[0], names[j])] = values[(names[j], words[0])] = float(v)
        names.append(words[0])
    return names, values


def case_pandas_layouts(tavlo, source, work):
    """pandas reads square, tsv, csv and long as the same values as the lower triangle."""
    pd = need("pandas", "python3-pandas")
    inp = primates(source)
    out = os.path.join(work, "out")
    lower = os.path.join(work, "lower.dist")
    run_tavlo(tavlo, inp, out, lower)
    names, values = lower_triangle(lower)
    files = {}
    for layout in ("square", "tsv", "csv", "long"):
        files[layout] = os.path.join(work, layout + ".dist")
        run_tavlo(tavlo, inp, out, files[layout], "--format", layout)
        assert read_bytes(files[layout] + "_stat.txt") == read_bytes(lower + "_stat.txt")
    frames = {
        "square": pd.read_csv(files["square"], sep=r"\s+", skiprows=1, header=None,
                              index_col=0, names=["taxon", *names]),
        "tsv": pd.read_csv(files["tsv"], sep="\t", index_col=0),
        "csv": pd.read_csv(files["csv"], index_col=0),
    }
    for layout, frame in frames.items():
        assert list(frame.index) == names, (layout, list(frame.index))
        assert list(frame.columns) == names, (layout, list(frame.columns))
        for a in names:
            assert frame.loc[a, a] == 0.0, (layout, a)
            for b in names:
                if a != b:
                    assert frame.loc[a, b] == values[(a, b)], (layout, a, b)
    pairs = pd.read_csv(files["long"], sep="\t")
    assert list(pairs.columns) == ["taxon1", "taxon2", "differences", "compared", "value"]
    assert len(pairs) == len(names) * (len(names) - 1) // 2
    for row in pairs.itertuples():
        assert row.value == values[(row.taxon1, row.taxon2)], row
        assert abs(row.differences / row.compared - row.value) < 0.0001, row


def case_biopython_fasta_gz(tavlo, source, work):
    """A gzip FASTA file that Biopython writes gives the same files as its PHYLIP source."""
    need("Bio", "python3-biopython")
    from Bio import AlignIO
    alignment = AlignIO.read(primates(source), "phylip")
    fasta_gz = os.path.join(work, "primates.fa.gz")
    with gzip.open(fasta_gz, "wt") as f:
        AlignIO.write(alignment, f, "fasta")
    phy_dist = os.path.join(work, "phy.dist")
    fa_dist = os.path.join(work, "fa.dist")
    run_tavlo(tavlo, primates(source), os.path.join(work, "phy.out"), phy_dist)
    fa_out = os.path.join(work, "fa.out")
    run_tavlo(tavlo, fasta_gz, fa_out, fa_dist)
    assert read_bytes(fa_dist) == read_bytes(phy_dist)
    assert read_bytes(fa_dist + "_stat.txt") == read_bytes(phy_dist + "_stat.txt")
    # And the converted alignment is PHYLIP that Biopython reads back.
    back = AlignIO.read(fa_out, "phylip")
    assert [str(r.seq) for r in back] == [str(r.seq) for r in alignment]


def case_phangorn_readdist(tavlo, source, work):
    """R's phangorn::readDist reads the square layout."""
    rscript = shutil.which("Rscript")
    if rscript is None:
        raise Skip("Rscript not found; install the Debian packages r-base-core and r-cran-phangorn")
    check = subprocess.run([rscript, "-e", "library(phangorn)"], capture_output=True)
    if check.returncode != 0:
        raise Skip("R package phangorn not installed; install the Debian package r-cran-phangorn")
    square = os.path.join(work, "square.dist")
    lower = os.path.join(work, "lower.dist")
    run_tavlo(tavlo, primates(source), os.path.join(work, "out"), square, "--format", "square")
    run_tavlo(tavlo, primates(source), os.path.join(work, "out"), lower)
    names, values = lower_triangle(lower)
    proc = subprocess.run(
        [rscript, "-e", f"d <- as.matrix(phangorn::readDist('{square}')); "
                        "write.table(d, sep='\\t', quote=FALSE)"],
        capture_output=True, text=True)
    assert proc.returncode == 0, proc.stderr
    lines = proc.stdout.splitlines()
    header = lines[0].split("\t")
    for line in lines[1:]:
        cells = line.split("\t")
        for b, v in zip(header, cells[1:]):
            if cells[0] != b:
                assert float(v) == values[(cells[0], b)], (cells[0], b, v)


def long_layout(path):
    """The values of a long-layout matrix file, by pair of whole names."""
    with open(path, newline="") as f:
        rows = list(csv.reader(f, delimiter="\t"))
    assert rows[0] == ["taxon1", "taxon2", "differences", "compared", "value"], rows[0]
    values = {}
    for a, b, _, _, v in rows[1:]:
        values[(a, b)] = values[(b, a)] = float(v)
    return values


SPACED_NAMES = ("4 12\n"
                "Salmo gairACGTACGTACGT\n"
                "Salmo  truACGAACGTACGT\n"
                "Oncorhyn mACGTACTTACGA\n"
                "Thymallus ACGTACGTTTTT\n")


def case_pandas_recipe(tavlo, source, work):
    """The user guide's pandas recipe keeps names with spaces whole."""
    need("pandas", "python3-pandas")
    inp = os.path.join(work, "spaced.phy")
    with open(inp, "w") as f:
        f.write(SPACED_NAMES)
    table = os.path.join(work, "primates.tsv")
    run_tavlo(tavlo, inp, "/dev/null", table, "--format", "tsv", "--stats", "none")
    pairs = os.path.join(work, "pairs.tsv")
    run_tavlo(tavlo, inp, "/dev/null", pairs, "--format", "long", "--stats", "none")
    values = long_layout(pairs)
    with open(os.path.join(source, "docs", "user-guide.md")) as f:
        guide = f.read()
    recipe = next(b for b in re.findall(r"```python\n(.*?)```", guide, re.S) if "primates.tsv" in b)
    scope = {}
    exec(recipe.replace('"primates.tsv"', repr(table)), scope)
    matrix = scope["matrix"]
    names = ["Salmo gair", "Salmo  tru", "Oncorhyn m", "Thymallus"]
    assert list(matrix.index) == names, list(matrix.index)
    assert list(matrix.columns) == names, list(matrix.columns)
    for a in names:
        for b in names:
            if a != b:
                assert matrix.loc[a, b] == values[(a, b)], (a, b)


def case_skbio_tables(tavlo, source, work):
    """scikit-bio reads the tsv and csv layouts as labelled square matrices."""
    skbio = need("skbio", "python3-skbio")
    inp = primates(source)
    lower = os.path.join(work, "lower.dist")
    run_tavlo(tavlo, inp, os.path.join(work, "out"), lower)
    names, values = lower_triangle(lower)
    for layout, delimiter in (("tsv", "\t"), ("csv", ",")):
        path = os.path.join(work, layout + ".dist")
        run_tavlo(tavlo, inp, os.path.join(work, "out"), path, "--format", layout)
        dm = skbio.DistanceMatrix.read(path, format="lsmat", delimiter=delimiter)
        assert list(dm.ids) == names, (layout, dm.ids)
        for a in names:
            for b in names:
                if a != b:
                    assert dm[a, b] == values[(a, b)], (layout, a, b)


CASES = {
    "real_alignments": case_real,
    "biopython_alignio": case_alignio,
    "biopython_identity": case_identity,
    "skbio_matrix": case_skbio,
    "pandas_missing_value": case_missing,
    "pandas_layouts": case_pandas_layouts,
    "biopython_fasta_gz": case_biopython_fasta_gz,
    "phangorn_readdist": case_phangorn_readdist,
    "pandas_recipe": case_pandas_recipe,
    "skbio_tables": case_skbio_tables,
}


def main():
    if len(sys.argv) != 4 or sys.argv[1] not in CASES:
        print(f"usage: {sys.argv[0]} {'|'.join(CASES)} TAVLO_PROCESS SOURCE_DIR", file=sys.stderr)
        return 2
    case, tavlo, source = sys.argv[1:]
    work = tempfile.mkdtemp(prefix=f"tavlo-{case}-")
    try:
        CASES[case](os.path.abspath(tavlo), os.path.abspath(source), work)
    except Skip as s:
        print(f"SKIP: {s}")
        return SKIP
    except AssertionError as e:
        print(f"FAIL: {e}")
        return 1
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
