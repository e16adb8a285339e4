#!/usr/bin/env bash
# Checks that every manual page closes what it opens: an example's .nf with
# .fi and its .RS with .RE, before the next one, the next section or the end
# of the page. groff renders an unclosed example without a word of warning,
# with everything after it indented and unfilled.
# Usage: check_man.sh PAGE...
set -u
fail=0
for page in "$@"; do
  awk -v page="$page" '
    function fault(what) { printf "%s:%d: %s\n", page, NR, what; bad = 1 }
    /^\.nf([ \t]|$)/ { if (nofill) fault(".nf inside the example of line " nofill); nofill = NR }
    /^\.fi([ \t]|$)/ { if (!nofill) fault(".fi without .nf"); nofill = 0 }
    /^\.RS([ \t]|$)/ { depth++; if (depth == 1) indented = NR }
    /^\.RE([ \t]|$)/ { if (!depth) fault(".RE without .RS"); else depth-- }
    /^\.(SH|SS|TP|PP|P|LP)([ \t]|$)/ {
      if (nofill) fault($1 " inside the example of line " nofill " (no .fi)")
      if (depth && /^\.S[HS]/) fault($1 " inside the indent of line " indented " (no .RE)")
      nofill = 0; if (/^\.S[HS]/) depth = 0
    }
    END {
      if (nofill) fault("the example of line " nofill " has no .fi")
      if (depth) fault("the indent of line " indented " has no .RE")
      exit bad
    }
  ' "$page" || fail=1
done
[ "$fail" = 0 ] && echo "ok   $# manual pages"
exit "$fail"
