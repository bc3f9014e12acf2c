#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Times the recipes for one machine in casefilters-scaling(7), each line as
# written there (read through tests/page_recipes.awk, as the scaling test
# reads them), at several numbers of jobs, beside one program on the same
# input; writes build/bench-scaling/results.md (with --record, also into
# bench/README.md, between its scaling markers).
#   bench/scaling.sh [--record] [RUNS]
# - The programs are those of a release build, BENCH_BUILD (default
#   build/release), which must be built; they come first on PATH.
# - The inputs are the benchmark's own (bench/generate.c), as many cases as
#   pairs and targets say below, under the page's names, pairs.txt and
#   targets.txt.
# - One program runs as `prog < in > out`. Each line of the page runs with
#   bash in a folder of its own, after the set lines of its block, with
#   PARALLEL=-jN for N jobs (GNU parallel reads its options from there), N
#   being 2, 4, 8 and the number of CPUs. A line that writes a file per
#   chunk is timed alone, and with the line after it that joins them.
# - Every output goes to a file under build/, as a user's goes to a file
#   on a disk: a tmpfs there is refused. Each timed run starts after a
#   sync, so that no run pays for the writing back of the one before.
# Each figure is the median of RUNS (default 3) interleaved runs; every
# run's output is checked against one program's.
set -euo pipefail
export LC_ALL=C

top=$(cd "$(dirname "$0")/.." && pwd)
# The command as given, for the results' own line.
invocation="${BENCH_BUILD:+BENCH_BUILD=$BENCH_BUILD }bench/scaling.sh${*:+ $*}"
record=0
[[ ${1:-} == --record ]] && { record=1; shift; }
runs=${1:-3}
[[ $# -le 1 && $runs =~ ^[1-9][0-9]*$ ]] || { echo "usage: $0 [--record] [RUNS]" >&2; exit 2; }
for tool in parallel cc; do
	command -v "$tool" >/dev/null || { echo "$0: needs $tool" >&2; exit 2; }
done
build=${BENCH_BUILD:-$top/build/release}
unset PARALLEL

work=$top/build/bench-scaling
rm -rf "$work" && mkdir -p "$work/bin"
cd "$work"
fstype=$(df --output=fstype . | tail -n 1)
[[ $fstype != tmpfs ]] || { echo "$0: $work is on a tmpfs: the outputs must go to a disk" >&2; exit 2; }
for p in cfexpand racewin; do
	cp "$build/$p/$p" bin/ || { echo "$0: no $p in $build: build it first" >&2; exit 2; }
done
export PATH=$work/bin:$PATH
pairs=12000000 targets=96000000
cc -O2 -o generate "$top/bench/generate.c"
./generate cfexpand "$pairs" 1 >cfexpand.in
./generate racewin "$targets" 3 >racewin.in
for p in cfexpand racewin; do "bin/$p" <"$p.in" >"$p.out"; done

# shellcheck source=bench/timing.sh
. "$top/bench/timing.sh"
program() { grep -o -w -e cfexpand -e racewin <<<"$1" | sed -n 1p; }
fail() { echo "$0: $*" >&2; exit 1; }

# The page's blocks: line i is lines[i], of block blockof[i]; a block's set
# lines are its preamble[b], run before each of its other lines.
page=$(awk -v sections='One machine' -f "$top/tests/page_recipes.awk" "$top/casefilters-scaling.7") ||
	fail "cannot read the recipes of casefilters-scaling.7"
lines=() blockof=() preamble=()
b=0
while IFS= read -r l; do
	if [[ -z $l ]]; then
		b=$((b + 1))
	elif [[ $l == "set "* ]]; then
		preamble[b]+="$l; "
	else
		blockof[${#lines[@]}]=$b
		lines+=("$l")
	fi
done <<<"$page"

# The rows: row r spans the lines first[r] to last[r], which run
# program[r] and leave its answers in the file output[r].
first=() last=() program=() output=() kind=()
for ((i = 0; i < ${#lines[@]}; i++)); do
	l=${lines[i]}
	[[ $l == "parallel "* ]] || continue
	p=$(program "$l")
	[[ -n $p ]] || fail "a recipe that runs neither program: $l"
	if [[ $l =~ \ \>\ ([^\ \']+)$ ]]; then
		first+=("$i") last+=("$i") program+=("$p") output+=("${BASH_REMATCH[1]}")
		kind+=("one file$([[ $l == *" --keep-order "* ]] && echo ", \`--keep-order\`")")
	else
		j=$((i + 1))
		[[ $j -lt ${#lines[@]} && ${blockof[j]} == "${blockof[i]}" && ${lines[j]} != "parallel "* &&
			${lines[j]} =~ \ \>\ ([^\ \']+)$ ]] ||
			fail "a recipe that writes no one file and is not followed by a line that joins its files: $l"
		first+=("$i" "$i") last+=("$i" "$j") program+=("$p" "$p") output+=("" "${BASH_REMATCH[1]}")
		kind+=("a file per chunk" "a file per chunk, and the line that joins them")
	fi
done
((${#first[@]} >= 3)) || fail "casefilters-scaling.7 has too few recipes for one machine"

mapfile -t jobs < <(printf '%s\n' 2 4 8 "$(nproc)" | sort -nu)
tmpdir=${TMPDIR:-/tmp}
# span A B: the seconds from A to B
span() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.4f", b - a }'; }
# fresh: an empty run/ with the inputs under the page's names, and nothing
# left to write to the disk
fresh() {
	rm -rf run && mkdir run
	ln -s ../cfexpand.in run/pairs.txt
	ln -s ../racewin.in run/targets.txt
	sync
}
# block B N: one run of block B's lines with N jobs, in run/; each line's
# start and end in start[i] and end[i]. A line that starts a row is run
# after a sync.
declare -A start end
block() {
	local i r
	fresh
	for ((i = 0; i < ${#lines[@]}; i++)); do
		[[ ${blockof[i]} == "$1" ]] || continue
		[[ ${lines[i]} != "parallel "* ]] || sync
		start[$i]=$(now)
		(cd run && PARALLEL=-j$2 bash -c "${preamble[$1]:-}${lines[i]}") ||
			fail "status $? from ${lines[i]} with $2 jobs"
		end[$i]=$(now)
	done
	for ((r = 0; r < ${#first[@]}; r++)); do
		[[ ${blockof[${first[r]}]} == "$1" && -n ${output[r]} ]] || continue
		cmp -s "run/${output[r]}" "${program[r]}.out" ||
			fail "the output of ${lines[${last[r]}]} with $2 jobs is not one program's"
	done
}

load_start=$(cut -d' ' -f1 /proc/loadavg)
blocks=$(printf '%s\n' "${blockof[@]}" | sort -nu)
declare -A times
for ((run = 1; run <= runs; run++)); do
	for p in cfexpand racewin; do
		fresh
		t0=$(now)
		"bin/$p" <"$p.in" >run/one.out || fail "status $? from $p"
		t1=$(now)
		cmp -s run/one.out "$p.out" || fail "$p's output differs from its first run's"
		times[$p,1]+=" $(span "$t0" "$t1")"
	done
	for n in "${jobs[@]}"; do
		for b in $blocks; do
			block "$b" "$n"
			for ((r = 0; r < ${#first[@]}; r++)); do
				[[ ${blockof[${first[r]}]} == "$b" ]] || continue
				times[$r,$n]+=" $(span "${start[${first[r]}]}" "${end[${last[r]}]}")"
			done
		done
		echo "run $run, $n jobs: done" >&2
	done
done
load_end=$(cut -d' ' -f1 /proc/loadavg)

# shellcheck disable=SC2086 # lists of times
mid() { median ${times[$1]}; }
grouped() { sed ':a; s/\([0-9]\)\([0-9]\{3\}\)\($\|,\)/\1,\2\3/; ta' <<<"$1"; }
megabytes() { awk -v b="$(stat -c %s "$1.in")" 'BEGIN { printf "%.1f", b / 1e6 }'; }
table=$work/results.md
{
	printf '| recipe | program, input | one program |'
	printf ' %s jobs |' "${jobs[@]}"
	printf '\n|---|---|---:|'
	printf -- '---:|%.0s' "${jobs[@]}"
	echo
	for ((r = 0; r < ${#first[@]}; r++)); do
		p=${program[r]}
		[[ $p == cfexpand ]] && what="$(grouped $pairs) pairs" || what="$(grouped $targets) targets"
		one=$(mid "$p,1")
		printf '| %s | %s, %s (%s MB) | %.2f s |' "${kind[r]}" "$p" "$what" "$(megabytes "$p")" "$one"
		for n in "${jobs[@]}"; do
			awk -v t="$(mid "$r,$n")" -v one="$one" 'BEGIN { printf " %.2f s, %.2fx |", t, one / t }'
		done
		echo
	done
	# what the table says, from its medians: each row's best speed-up, and
	# what joining the chunks' files cost beside the fastest one file
	best=() joins=() floor=
	for ((r = 0; r < ${#first[@]}; r++)); do
		read -r t n < <(for n in "${jobs[@]}"; do echo "$(mid "$r,$n") $n"; done | sort -g)
		best+=("$(awk -v t="$t" -v one="$(mid "${program[r]},1")" 'BEGIN { printf "%.2fx", one / t }') at $n")
		[[ -z ${output[r]} ]] || continue
		for n in "${jobs[@]}"; do
			joins+=("$(awk -v a="$(mid "$r,$n")" -v b="$(mid "$((r + 1)),$n")" 'BEGIN { printf "%.2f", b - a }')")
		done
		for ((k = 0; k < ${#first[@]}; k++)); do
			[[ ${kind[k]} == "one file"* && ${program[k]} == "${program[r]}" ]] || continue
			floor=$(for n in "${jobs[@]}"; do mid "$k,$n"; done | sort -g | awk 'NR == 1 { printf "%.2f s", $1 }')
			floor+=" or more for ${program[r]}"
		done
	done
	echo
	final=$((${#best[@]} - 1))
	list=$(printf '%s, ' "${best[@]:0:final}")
	printf 'Each row at its best, in the order of the table: %s and %s jobs.' "${list%, }" "${best[final]}"
	if ((${#joins[@]})) && [[ -n $floor ]]; then
		read -r lo hi < <(printf '%s\n' "${joins[@]}" | sort -g | sed -n '1p; $p' | paste -sd ' ')
		[[ $lo == "$hi" ]] && took="$lo s" || took="$lo s to $hi s"
		echo -n " Joining the chunks' files (the joined row less the row above it) took $took," \
			"where one file with \`--keep-order\` stayed at $floor."
	fi
	echo
	echo
	cpu=$(lscpu | sed -n 's/^Model name: *//p')
	echo "Measured $(date -u +%Y-%m-%d) with \`$invocation\`, $(measured bin/cfexpand), $( ((runs == 1)) && echo "one run" || echo "medians of $runs interleaved runs")," \
		"on ${cpu:-an unknown CPU} ($(nproc) logical CPUs; $(uname -sr)); GNU parallel $(parallel --version | sed -n '1s/^GNU parallel //p')." \
		"N jobs: PARALLEL=-jN, the page's line unchanged; a cell is the seconds and the speed-up against one program." \
		"Inputs in the page cache; the outputs to files on $fstype (the source's disk), GNU parallel's temporary files in $tmpdir ($(df --output=fstype "$tmpdir" | tail -n 1)); a sync before each timed run." \
		"Load average (1 minute) at the start and the end: $load_start, $load_end."
} >"$table"
cat "$table"

((record == 0)) || record_table scaling "$table"
