#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Times each program against plain versions of it on the same seeded input:
# C with scanf and printf, and (cfexpand, racewin) C++ with iostreams, all
# compiled with -O2. The runs interleave, program and baselines in turn, and
# each figure is the median of RUNS. Writes build/bench/results.md.
#   bench/run.sh [--quick] [RUNS]
# --quick uses inputs a hundred times smaller and one run: it only proves
# that the benchmark still works.
set -euo pipefail
export LC_ALL=C

top=$(cd "$(dirname "$0")/.." && pwd)
quick=0
if [[ ${1:-} == --quick ]]; then
	quick=1
	shift
fi
runs=${1:-7}
scale=1
if ((quick)); then
	runs=1
	scale=100
fi
[[ $runs =~ ^[1-9][0-9]*$ ]] || { echo "usage: $0 [--quick] [RUNS]" >&2; exit 2; }
command -v /usr/bin/time >/dev/null || { echo "$0: needs /usr/bin/time (apt-get install time)" >&2; exit 2; }

work=$top/build/bench
mkdir -p "$work"
cd "$top"
cmake --preset release >/dev/null
cmake --build --preset release --target cfexpand maxblock racewin >/dev/null
for p in cfexpand maxblock racewin; do
	cp "build/release/$p/$p" "$work/$p"
done
cc -O2 -o "$work/generate" bench/generate.c
cc -O2 -o "$work/cfexpand_scanf" bench/cfexpand_scanf.c
cc -O2 -o "$work/racewin_scanf" bench/racewin_scanf.c
cc -O2 -o "$work/maxblock_scanf" bench/maxblock_scanf.c
c++ -O2 -o "$work/cfexpand_iostream" bench/cfexpand_iostream.cpp
c++ -O2 -o "$work/racewin_iostream" bench/racewin_iostream.cpp

cd "$work"
gen() { ./generate "$1" "$2" "${3:-1}" >"$4"; }
gen cfexpand $((1000000 / scale)) 1 cfexpand.in
gen cfexpand $((8000000 / scale)) 2 cfexpand-8x.in
gen racewin $((2000000 / scale)) 3 racewin.in
gen racewin $((16000000 / scale)) 4 racewin-8x.in
gen maxblock-full $((quick ? 1 : 12)) 0 maxblock-full.in
gen maxblock-small $((40000 / scale)) 5 maxblock-small.in
gen maxblock-small $((320000 / scale)) 6 maxblock-small-8x.in

now() { echo "${EPOCHREALTIME/,/.}"; }
# seconds COMMAND INPUT: the wall time of one run, output thrown away
seconds() {
	local t0 t1
	t0=$(now)
	"./$1" <"$2" >/dev/null
	t1=$(now)
	awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.4f", b - a }'
}
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
# peak COMMAND INPUT: the median peak resident set of five runs, in KiB
peak() {
	local kib=() i
	for i in 1 2 3 4 5; do
		/usr/bin/time -f %M -o peak.txt "./$1" <"$2" >/dev/null
		kib+=("$(cat peak.txt)")
	done
	median "${kib[@]}"
}

# The baselines must give the program's output to the byte, or the times
# compare different work.
for group in "cfexpand cfexpand_scanf cfexpand_iostream" "racewin racewin_scanf racewin_iostream" \
	"maxblock:maxblock-full maxblock_scanf" "maxblock:maxblock-small maxblock_scanf"; do
	# shellcheck disable=SC2086 # the group's words are the arguments
	set -- $group
	program=${1%%:*} input=${1#*:}
	[[ $input == "$1" ]] && input=$program
	./"$program" <"$input.in" >expected.out
	for baseline in "${@:2}"; do
		./"$baseline" <"$input.in" | cmp -s - expected.out ||
			{ echo "$0: $baseline differs from $program on $input.in" >&2; exit 1; }
	done
done

table=results.md
{
	echo "| program | input | compared with | its time (s) | program's time (s) | ratio | target |"
	echo "|---|---|---|---:|---:|---:|---|"
} >"$table"

# row PROGRAM INPUT "BASELINE:TARGET ..." INPUT_DESCRIPTION
row() {
	local program=$1 input=$2 description=$4 pairs=() b r i
	read -ra pairs <<<"$3"
	local -a mine=() theirs=()
	for ((r = 0; r < runs; r++)); do
		mine+=("$(seconds "$program" "$input.in")")
		for i in "${!pairs[@]}"; do
			theirs[i]+=" $(seconds "${pairs[i]%%:*}" "$input.in")"
		done
	done
	local m
	m=$(median "${mine[@]}")
	for i in "${!pairs[@]}"; do
		b=${pairs[i]%%:*}
		local target=${pairs[i]#*:} t ratio verdict
		# shellcheck disable=SC2086
		t=$(median ${theirs[i]})
		ratio=$(awk -v a="$t" -v b="$m" 'BEGIN { printf "%.2f", a / b }')
		verdict=$(awk -v r="$ratio" -v g="$target" 'BEGIN { print (r >= g ? "met" : "missed") }')
		((quick)) && verdict="(quick run)"
		echo "| $program | $description | $b | $t | $m | ${ratio}x | ${target}x $verdict |" >>"$table"
	done
}

row cfexpand cfexpand "cfexpand_scanf:4 cfexpand_iostream:3" "$((1000000 / scale)) coprime pairs"
row racewin racewin "racewin_scanf:3 racewin_iostream:2" "$((2000000 / scale)) targets"
row maxblock maxblock-full "maxblock_scanf:1" "$(head -n 1 maxblock-full.in) full 50x50 grids"
row maxblock maxblock-small "maxblock_scanf:2" "$((40000 / scale)) grids of side 1 to 6"

{
	echo
	echo "| program | peak memory | with 8x the input | growth | target |"
	echo "|---|---:|---:|---:|---|"
} >>"$table"
for pair in cfexpand:cfexpand racewin:racewin maxblock:maxblock-small; do
	program=${pair%%:*} input=${pair#*:}
	small=$(peak "$program" "$input.in")
	large=$(peak "$program" "$input-8x.in")
	growth=$(awk -v a="$small" -v b="$large" 'BEGIN { printf "%+.1f%%", (b - a) * 100 / a }')
	verdict=$(awk -v a="$small" -v b="$large" \
		'BEGIN { print (b < 4096 && a < 4096 && (b - a) * 10 <= a ? "met" : "missed") }')
	((quick)) && verdict="(quick run)"
	echo "| $program | $small KiB | $large KiB | $growth | under 4 MiB, within 10% $verdict |" >>"$table"
done

echo "median of $runs interleaved runs; ratio = the baseline's time / the program's time" >>"$table"
cat "$table"
