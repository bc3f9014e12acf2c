#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The README's recipes for one machine, taken from its Scaling out section
# (each block of indented lines before "### Several hosts") and run as
# written in a folder of their own, with the built programs first on PATH:
# the file each block writes is one program's output for the same input,
# byte for byte. Then the first block again on input with a faulty case in
# one chunk: a status other than 0 and the program's diagnostic.
#   scaling_test.sh SOURCE_DIR WORK_DIR CFEXPAND RACEWIN
set -euo pipefail
(($# == 4)) || { echo "usage: $0 SOURCE_DIR WORK_DIR CFEXPAND RACEWIN" >&2; exit 2; }
source=$1 work=$2
rm -rf "$work" && mkdir -p "$work/bin"
ln -s "$(realpath "$3")" "$work/bin/cfexpand"
ln -s "$(realpath "$4")" "$work/bin/racewin"
export PATH=$work/bin:$PATH

# The blocks, one file each: runs of lines indented four spaces.
awk -v dir="$work" '
	/^## Scaling out/ { on = 1; next }
	/^#/ { on = 0 }
	on && /^    / { if (!inblock) n++; inblock = 1; print substr($0, 5) > (dir "/recipe" n); next }
	{ inblock = 0 }' "$source/README.md"
recipes=$(find "$work" -maxdepth 1 -name 'recipe*' | sort)
[[ $(echo "$recipes" | wc -w) -ge 2 ]] || { echo "FAIL: no recipes found in the README's Scaling out"; exit 1; }

# Inputs that make many chunks: a few MB of valid cases, one a line.
awk 'BEGIN { srand(1); for (i = 0; i < 200000; i++) printf "%d %d\n", int(rand() * 4294967296), 1 + int(rand() * 4294967295) }' >"$work/pairs.txt"
awk 'BEGIN { srand(2); for (i = 0; i < 400000; i++) printf "%d\n", int(rand() * 4294967296) }' >"$work/targets.txt"
cfexpand <"$work/pairs.txt" >"$work/expansions.want"
racewin <"$work/targets.txt" >"$work/winners.want"

status=0
for recipe in $recipes; do
	run=$work/run-${recipe##*/}
	mkdir "$run"
	ln -s ../pairs.txt ../targets.txt "$run"
	if ! (cd "$run" && bash -e "$recipe") >"$run.out" 2>&1; then
		echo "FAIL: ${recipe##*/} ended with an error:" && cat "$recipe" "$run.out"
		status=1
		continue
	fi
	checked=0
	for made in expansions winners; do
		[[ -e $run/$made.txt ]] || continue
		checked=1
		cmp "$run/$made.txt" "$work/$made.want" ||
			{ echo "FAIL: ${recipe##*/} wrote another $made.txt than one program:" && cat "$recipe"; status=1; }
	done
	((checked)) || { echo "FAIL: ${recipe##*/} wrote neither expansions.txt nor winners.txt:" && cat "$recipe"; status=1; }
done

# A fault halfway through the file: the status says so, and the
# diagnostic is the program's.
run=$work/run-fault
mkdir "$run"
{ head -n 100000 "$work/pairs.txt"; echo "1 x"; tail -n +100001 "$work/pairs.txt"; } >"$run/pairs.txt"
cp "$work/targets.txt" "$run"
first=$(echo "$recipes" | sed -n 1p)
set +e
(cd "$run" && bash -e "$first") >/dev/null 2>"$run.err"
s=$?
set -e
((s != 0)) || { echo "FAIL: a faulty case, and the status of the recipe is 0"; status=1; }
grep -q '^cfexpand: line [0-9]*: not an unsigned decimal number$' "$run.err" ||
	{ echo "FAIL: no diagnostic of cfexpand's on standard error:" && cat "$run.err"; status=1; }

((status)) || echo "the README's recipes for one machine give one program's output"
exit "$status"
