#!/usr/bin/env bash
# module_symbols_test.sh MODULE PROGRAM...
# The program does not load the browser engine at start (no library of it
# among the ones it links), and every symbol the engine module needs is there when PROGRAM loads it: in
# the libraries the module links, in the program's exported symbols or in
# the libraries the program links. A missing one would fail the module's
# load (and so every web page) only when the first page opens.
set -euo pipefail
module=$1; shift
defined() {  # the dynamic symbols an object defines, without versions
  nm -D --defined-only "$1" 2>/dev/null | awk 'NF>=3 {print $3}' | sed 's/@.*//'
}
libs() { ldd "$1" | awk '$2=="=>" && $3 ~ /^\// {print $3} $1 ~ /^\// {print $1}'; }
need=$(nm -D --undefined-only "$module" | awk '$1=="U" {print $2}' | sed 's/@.*//' | sort -u)
status=0
for program in "$@"; do
  if ldd "$program" | grep -q 'libWPEWebKit'; then
    echo "$program loads the browser engine at start"
    status=1
  fi
  have=$( { defined "$program"; for l in $(libs "$module") $(libs "$program"); do defined "$l"; done; } | sort -u)
  missing=$(comm -23 <(echo "$need") <(echo "$have"))
  if [ -n "$missing" ]; then
    echo "$program lacks what the engine module needs:"
    echo "$missing" | head -20
    status=1
  else
    echo "$program: every one of the module's $(echo "$need" | wc -l) symbols is there"
  fi
done
exit $status
