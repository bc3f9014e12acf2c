#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Times each program against plain versions of it on the same seeded input:
# C with scanf and printf, and (cfexpand, racewin) C++ with iostreams. The
# plain versions are compiled with the optimisation, code-generation and
# hardening flags of the program's own release build, read from that build
# (compile_commands.json, and the link line CMake writes), so the ratios
# compare code, not compilers. The runs interleave, program and baselines
# in turn, and each figure is the median of RUNS (default 11). Writes
# build/bench/results.md, a table to paste as it is.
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
runs=${1:-11}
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
release=build/release
cmake --preset release -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null
cmake --build --preset release --target cfexpand maxblock racewin >/dev/null
for p in cfexpand maxblock racewin; do
	cp "$release/$p/$p" "$work/$p"
done

# buildflags PROGRAM: the flags its release build compiles and links with,
# less what only names things (sources, objects, outputs, include paths,
# the program's own macros) or only warns. _FORTIFY_SOURCE stays, as it
# changes which library functions are called, and so does NDEBUG.
buildflags() {
	local compile link word skip=0 kept=()
	compile=$(awk -v src="$top/$1/$1.cpp" '
		/"command":/ { cmd = $0 }
		/"file":/ && index($0, "\"" src "\"") { sub(/^ *"command": *"/, "", cmd); sub(/",? *$/, "", cmd); print cmd; exit }
	' "$release/compile_commands.json")
	link=$release/$1/CMakeFiles/$1.dir/link.txt
	[[ -n $compile && -f $link ]] ||
		{ echo "$0: no compile command or link line for $1 in $release (a Makefile build is needed)" >&2; exit 1; }
	# shellcheck disable=SC2046
	set -- $(cut -d ' ' -f 2- <<<"$compile") $(cut -d ' ' -f 2- "$link")
	for word; do
		if ((skip)); then
			skip=0
			continue
		fi
		case $word in
		-o | -MF | -MT | -MQ | -isystem) skip=1 ;;
		-c | -I* | -std=* | -M* | *.o | *.cpp) ;;
		-D_FORTIFY_SOURCE* | -U_FORTIFY_SOURCE | -DNDEBUG) kept+=("$word") ;;
		-D*) ;;
		-Wl,* | -Wa,*) kept+=("$word") ;;
		-W*) ;;
		*) kept+=("$word") ;;
		esac
	done
	# Each flag once, in its first place (-O3 is on both lines).
	printf '%s\n' "${kept[@]}" | awk '!seen[$0]++' | paste -sd ' '
}
declare -A flags
for p in cfexpand maxblock racewin; do
	flags[$p]=$(buildflags "$p")
done
# shellcheck disable=SC2086
{
	cc -O2 -o "$work/generate" bench/generate.c
	cc ${flags[cfexpand]} -o "$work/cfexpand_scanf" bench/cfexpand_scanf.c
	cc ${flags[racewin]} -o "$work/racewin_scanf" bench/racewin_scanf.c
	cc ${flags[maxblock]} -o "$work/maxblock_scanf" bench/maxblock_scanf.c
	c++ ${flags[cfexpand]} -o "$work/cfexpand_iostream" bench/cfexpand_iostream.cpp
	c++ ${flags[racewin]} -o "$work/racewin_iostream" bench/racewin_iostream.cpp
}

cd "$work"
gen() { ./generate "$1" "$2" "${3:-1}" >"$4"; }
gen cfexpand $((1000000 / scale)) 1 cfexpand.in
gen cfexpand $((8000000 / scale)) 2 cfexpand-8x.in
gen racewin $((2000000 / scale)) 3 racewin.in
gen racewin $((16000000 / scale)) 4 racewin-8x.in
gen maxblock-full $((quick ? 1 : 12)) 0 maxblock-full.in
gen maxblock-small $((40000 / scale)) 5 maxblock-small.in
gen maxblock-small $((320000 / scale)) 6 maxblock-small-8x.in

# shellcheck source=bench/timing.sh
. "$top/bench/timing.sh"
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
	read -ra members <<<"$group"
	set -- "${members[@]}"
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

{
	echo
	if ((runs == 1)); then
		echo "One run of each; ratio = the baseline's time / the program's time."
	else
		echo "Median of $runs interleaved runs; ratio = the baseline's time / the program's time."
	fi
	echo "Programs and plain versions built with the release build's flags:"
	for p in cfexpand maxblock racewin; do
		echo "- $p: \`${flags[$p]}\`"
	done
} >>"$table"
cat "$table"
