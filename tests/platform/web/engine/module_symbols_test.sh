#!/usr/bin/env bash
# module_symbols_test.sh MODULE PROGRAM...
# The program does not load the browser engine at start (no library of it
# among the ones it links), and every symbol the engine module needs is there when PROGRAM loads it: in
# the libraries the module links, in the program's exported symbols or in
# the libraries the program links. A missing one would fail the module's
# load (and so every web page) only when the first page opens.
set -euo pipefail
module=$1; shift
libs() { ldd "$1" | awk '$2=="=>" && $3 ~ /^\// {print $3} $1 ~ /^\// {print $1}'; }
need=$(nm -D --undefined-only "$module" | awk '$1=="U" {print $2}' | sed 's/@.*//' | sort -u)
status=0
for program in "$@"; do
  if ldd "$program" | grep -q 'libWPEWebKit'; then
    echo "$program loads the browser engine at start"
    status=1
  fi
  # One nm over the program and every library either links; the names
  # defined there, kept only where the module needs them.
  missing=$(nm -D --defined-only "$program" $( (libs "$module"; libs "$program") | sort -u) 2>/dev/null |
    awk -v need="$need" 'BEGIN {n = split(need, list, "\n"); for (i = 1; i <= n; i++) want[list[i]] = 1}
      NF >= 3 {sub(/@.*/, "", $3); if ($3 in want) delete want[$3]}
      END {for (w in want) print w}' | sort)
  if [ -n "$missing" ]; then
    echo "$program lacks what the engine module needs:"
    echo "$missing" | head -20
    status=1
  else
    echo "$program: every one of the module's $(echo "$need" | wc -l) symbols is there"
  fi
done
exit $status
