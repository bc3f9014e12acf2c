#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Times each program against plain versions of it on the same seeded input,
# and writes build/bench/results.md (with --record, also into
# bench/README.md, between its result markers).
#   bench/run.sh [--quick] [--record] [RUNS]
#
# - The programs are built by CMake in a build directory of the benchmark's
#   own (build/bench/cmake, the Release build type, any generator), and the
#   compile and link command lines are taken from that build as it runs.
# - Each program is also built at eight placements of its hot code: main,
#   which holds the hot loops, starts 0, 8, ..., 56 bytes into a 64-byte
#   block. A program's figure is that of its slowest placement.
# - Plain versions (bench/*_scanf.c, bench/*_iostream.cpp) are built twice:
#   with nothing but -O3, and with the flags of the programs' release build.
# - cfexpand is also compared with its floor, bench/cfexpand_floor.c: the
#   divisions alone, on pairs already in memory.
# - With git and the history at hand, the programs of commit
#   $BENCH_REFERENCE (default 5e752c5, before the fast paths) are built too,
#   and the targets compare with them; BENCH_REFERENCE= leaves them out.
# - BENCH_CPU=N runs every timed command pinned to CPU N (taskset).
# The runs interleave and each figure is the median of RUNS (default 11).
# --quick uses inputs a hundred times smaller (one full grid) and one run,
# builds no reference and judges nothing: it only proves that the benchmark works and
# that every build and plain version gives the programs' output.
# Needs the project's own CMake, C and C++ compilers that take GCC's
# options, /usr/bin/time, and git with the history for the reference.
set -euo pipefail
export LC_ALL=C

top=$(cd "$(dirname "$0")/.." && pwd)
# The command as given, for the results' own line.
invocation="${BENCH_CPU:+BENCH_CPU=$BENCH_CPU }${BENCH_REFERENCE+BENCH_REFERENCE=$BENCH_REFERENCE }bench/run.sh${*:+ $*}"
quick=0 record=0
while (($#)); do
	case $1 in
	--quick) quick=1 ;;
	--record) record=1 ;;
	*) break ;;
	esac
	shift
done
runs=${1:-11}
[[ $runs =~ ^[1-9][0-9]*$ ]] || { echo "usage: $0 [--quick] [--record] [RUNS]" >&2; exit 2; }
scale=1
reference=${BENCH_REFERENCE-5e752c5}
if ((quick)); then
	runs=1 scale=100 reference=
fi
command -v /usr/bin/time >/dev/null || { echo "$0: needs /usr/bin/time (apt-get install time)" >&2; exit 2; }

# shellcheck source=bench/timing.sh
. "$top/bench/timing.sh"
if [[ -n ${BENCH_CPU:-} ]]; then
	command -v taskset >/dev/null || { echo "$0: BENCH_CPU needs taskset (util-linux)" >&2; exit 2; }
	pin=(taskset -c "$BENCH_CPU")
fi

work=$top/build/bench
rm -rf "$work"
mkdir -p "$work"
cd "$work"
programs=(cfexpand maxblock racewin)
placements=(0 8 16 24 32 40 48 56)

# The launcher CMake runs each compile and link through: it notes the
# command line, then runs it.
cat >record <<EOF
#!/bin/sh
printf '%s\n' "\$*" >>"$work/commands.log"
exec "\$@"
EOF
chmod +x record
cmake -S "$top" -B cmake -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
	-DCMAKE_CXX_COMPILER_LAUNCHER="$work/record" -DCMAKE_CXX_LINKER_LAUNCHER="$work/record" >/dev/null
cmake --build cmake --target "${programs[@]}" >/dev/null

# commandsof PROGRAM compile|link: the program's compile or link line in
# the build, less the compiler and the names of the source, objects,
# dependency files and output.
declare -A compiler cflags lflags plainflags
commandsof() {
	local line word skip=0 words=() kept=()
	if [[ $2 == compile ]]; then
		line=$(grep -F -- " -c $top/$1/$1.cpp" commands.log | head -n 1)
	else
		line=$(grep -F -- "$1.dir/$1.cpp.o" commands.log | grep -v -- ' -c ' | head -n 1)
	fi
	[[ -n $line ]] || { echo "$0: no $2 command for $1 in the build" >&2; exit 1; }
	read -ra words <<<"$line"
	for word in "${words[@]:1}"; do
		if ((skip)); then
			skip=0
			continue
		fi
		case $word in
		-o | -MF | -MT | -MQ) skip=1 ;;
		-c | -MD | -MMD | *.o | "$top/$1/$1.cpp") ;;
		*) kept+=("$word") ;;
		esac
	done
	echo "${kept[*]}"
}
for p in "${programs[@]}"; do
	cflags[$p]=$(commandsof "$p" compile)
	lflags[$p]=$(commandsof "$p" link)
	compiler[$p]=$(grep -F -- " -c $top/$p/$p.cpp" commands.log | head -n 1 | cut -d ' ' -f 1)
	cp "cmake/$p/$p" "$p.built"
	# The plain versions' share: no definitions but fortification and
	# NDEBUG, no include paths, no language standard, no warnings.
	kept=()
	for word in ${cflags[$p]} ${lflags[$p]}; do
		case $word in
		-D_FORTIFY_SOURCE* | -U_FORTIFY_SOURCE | -DNDEBUG | -Wl,* | -Wa,*) kept+=("$word") ;;
		-D* | -I* | -std=* | -W*) ;;
		*) kept+=("$word") ;;
		esac
	done
	plainflags[$p]=$(printf '%s\n' "${kept[@]}" | awk '!seen[$0]++' | paste -sd ' ')
done

# placed NAME COMPILER "CFLAGS" "LFLAGS" SOURCE: NAME.pN for each
# placement N, with main moved to byte N of a 64-byte block (its own
# alignment replaced by the padding) and everything after it moved along.
placed() {
	local name=$1 cc=$2 cf=$3 lf=$4 src=$5 n
	# shellcheck disable=SC2086
	$cc $cf -S -o "$name.s" "$src"
	for n in "${placements[@]}"; do
		awk -v n="$n" '
			pending != "" {
				if ($0 ~ /^[ \t]*\.globl[ \t]+main$/) {
					print "\t.p2align 6"
					if (n) print "\t.skip " n ", 0xcc"
					found = 1
				} else
					print pending
				pending = ""
			}
			/^[ \t]*\.p2align/ { pending = $0; next }
			{ print }
			END { if (!found) exit 1 }' "$name.s" >"$name.p$n.s" ||
			{ echo "$0: no aligned main in the assembly of $src" >&2; exit 1; }
		# shellcheck disable=SC2086
		$cc $cf -c -o "$name.p$n.o" "$name.p$n.s"
		# shellcheck disable=SC2086
		$cc $cf $lf -o "$name.p$n" "$name.p$n.o"
	done
}
for p in "${programs[@]}"; do
	placed "$p" "${compiler[$p]}" "${cflags[$p]}" "${lflags[$p]}" "$top/$p/$p.cpp"
done

# The plain maxblock's speed hangs on its placement as well: its sweep too.
placed maxblock_scanf.O3 cc -O3 "" "$top/bench/maxblock_scanf.c"
cc -O2 -o generate "$top/bench/generate.c"
cc -O3 -o cfexpand_floor "$top/bench/cfexpand_floor.c"
# shellcheck disable=SC2086
for p in "${programs[@]}"; do
	cc -O3 -o "${p}_scanf.O3" "$top/bench/${p}_scanf.c"
	cc ${plainflags[$p]} -o "${p}_scanf.release" "$top/bench/${p}_scanf.c"
	if [[ -f $top/bench/${p}_iostream.cpp ]]; then
		c++ -O3 -o "${p}_iostream.O3" "$top/bench/${p}_iostream.cpp"
		c++ ${plainflags[$p]} -o "${p}_iostream.release" "$top/bench/${p}_iostream.cpp"
	fi
done

if [[ -n $reference ]] && git -C "$top" rev-parse -q --verify "$reference^{commit}" >/dev/null; then
	mkdir reference-src
	git -C "$top" archive "$reference" | tar -x -C reference-src
	cmake -S reference-src -B reference -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
	cmake --build reference --target "${programs[@]}" >/dev/null
	for p in "${programs[@]}"; do
		cp "reference/$p/$p" "$p.reference"
	done
elif [[ -n $reference ]]; then
	echo "$0: commit $reference is not in this clone: no comparison with it" >&2
	reference=
fi

gen() { ./generate "$1" "$2" "${3:-1}" >"$4"; }
gen cfexpand $((2000000 / scale)) 1 cfexpand.in
gen cfexpand $((16000000 / scale)) 2 cfexpand-8x.in
gen racewin $((8000000 / scale)) 3 racewin.in
gen racewin $((64000000 / scale)) 4 racewin-8x.in
gen maxblock-full $((quick ? 1 : 12)) 0 maxblock-full.in
gen maxblock-small $((100000 / scale)) 5 maxblock-small.in
gen maxblock-small $((800000 / scale)) 6 maxblock-small-8x.in

# Every build of a program and every plain version must give the
# program's output to the byte, or the times compare different work.
# members PROGRAM: the builds to time, the program's placements first.
members() {
	local n b
	for n in "${placements[@]}"; do
		echo "$1.p$n"
	done
	echo "$1.built"
	for b in reference scanf.O3 scanf.release iostream.O3 iostream.release; do
		case $b in
		reference) [[ -n $reference ]] && echo "$1.reference" ;;
		*) [[ -x ${1}_$b ]] && echo "${1}_$b" ;;
		esac
	done
	return 0
}
for pair in cfexpand:cfexpand racewin:racewin maxblock:maxblock-full maxblock:maxblock-small; do
	p=${pair%%:*} input=${pair#*:}
	"./$p.built" <"$input.in" >expected.out
	for b in $(members "$p"); do
		"./$b" <"$input.in" | cmp -s - expected.out ||
			{ echo "$0: $b differs from $p on $input.in" >&2; exit 1; }
	done
done
"./maxblock.built" <maxblock-full.in >expected.out
for n in "${placements[@]}"; do
	"./maxblock_scanf.O3.p$n" <maxblock-full.in | cmp -s - expected.out ||
		{ echo "$0: maxblock_scanf.O3.p$n differs from maxblock" >&2; exit 1; }
done
# The floor's sum of quotients is that of cfexpand's output.
expected_sum=$(./cfexpand.built <cfexpand.in | tr -c '0-9\n' ' ' |
	awk '{ for (i = 1; i <= NF; i++) s += $i } END { printf "%d", s }')
floor_sum=$(./cfexpand_floor <cfexpand.in | cut -d ' ' -f 2)
[[ $floor_sum == "$expected_sum" ]] || { echo "$0: the floor's quotients differ from cfexpand's" >&2; exit 1; }

# time_group MODE INPUT BUILD...: median seconds of each build in
# medians[BUILD], the runs interleaved; MODE is seconds (from a file) or
# piped (from a pipe).
declare -A medians
time_group() {
	local mode=$1 input=$2 r b
	shift 2
	local -A all=()
	for ((r = 0; r < runs; r++)); do
		for b; do
			all[$b]+=" $("$mode" "$b" "$input.in")"
		done
	done
	for b; do
		# shellcheck disable=SC2086
		medians[$b]=$(median ${all[$b]})
	done
}
# worst PROGRAM: the slowest placement's median in worsttime[PROGRAM], and
# its name in worstof[PROGRAM].
declare -A worstof worsttime
worst() {
	local n
	worsttime[$1]=0
	for n in "${placements[@]}"; do
		if awk -v a="${medians[$1.p$n]}" -v b="${worsttime[$1]}" 'BEGIN { exit !(a > b) }'; then
			worsttime[$1]=${medians[$1.p$n]} worstof[$1]=p$n
		fi
	done
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
# verdict OTHER PROGRAM TARGET: whether OTHER / PROGRAM, unrounded, is at
# least TARGET
verdict() {
	if ((quick)); then
		echo "(quick run)"
	else
		awk -v a="$1" -v b="$2" -v g="$3" 'BEGIN { print (a / b >= g ? "met" : "missed") }'
	fi
}
label() {
	case $1 in
	*.reference) echo "$reference (before)" ;;
	*_scanf.O3) echo "scanf, -O3" ;;
	*_scanf.release) echo "scanf, release flags" ;;
	*_iostream.O3) echo "iostream, -O3" ;;
	*_iostream.release) echo "iostream, release flags" ;;
	esac
}

table=results.md
sweep=sweep.md
{
	echo "| program | input | read from | program's time (s), worst placement | compared with | its time (s) | ratio | target |"
	echo "|---|---|---|---:|---|---:|---:|---|"
} >"$table"
{
	printf '| program | input | read from |'
	printf ' main at +%s |' "${placements[@]}"
	echo ' as built | slowest / fastest |'
	printf '|---|---|---|'
	printf -- '---:|%.0s' "${placements[@]}"
	echo '---:|---:|'
} >"$sweep"

# bench PROGRAM INPUT MODE DESCRIPTION TARGETS: TARGETS are BUILD:RATIO
# pairs, the ratio the program must reach against that build.
bench() {
	local p=$1 input=$2 mode=$3 description=$4 from b target m t n fastest=1e9 row wanted=()
	read -ra wanted <<<"$5"
	# shellcheck disable=SC2046
	time_group "$mode" "$input" $(members "$p")
	from=pipe
	[[ $mode == seconds ]] && from="file"
	worst "$p"
	m=${worsttime[$p]}
	worsttime[$p.$input.$from]=$m
	for b in "${wanted[@]}"; do
		target=${b#*:} b=${b%%:*}
		[[ -v medians[$b] ]] || continue
		t=${medians[$b]}
		r=$(ratio "$t" "$m")
		echo "| $p | $description | $from | $m (${worstof[$p]}) | $(label "$b") | $t | ${r}x | ${target}x $(verdict "$t" "$m" "$target") |" >>"$table"
	done
	row="| $p | $description | $from |"
	for n in "${placements[@]}"; do
		row+=" ${medians[$p.p$n]} |"
		fastest=$(awk -v a="${medians[$p.p$n]}" -v b="$fastest" 'BEGIN { print (a < b ? a : b) }')
	done
	echo "$row ${medians[$p.built]} | $(ratio "$m" "$fastest")x |" >>"$sweep"
}

pairs="$((2000000 / scale)) coprime pairs"
targets="$((8000000 / scale)) targets"
bench cfexpand cfexpand seconds "$pairs" \
	"cfexpand.reference:1.6 cfexpand_scanf.O3:10 cfexpand_scanf.release:10 cfexpand_iostream.O3:7.5 cfexpand_iostream.release:7.5"
bench cfexpand cfexpand piped "$pairs" \
	"cfexpand.reference:1.6 cfexpand_scanf.O3:10 cfexpand_scanf.release:10 cfexpand_iostream.O3:7.5 cfexpand_iostream.release:7.5"
bench racewin racewin seconds "$targets" \
	"racewin.reference:1.45 racewin_scanf.O3:6.5 racewin_scanf.release:6.5 racewin_iostream.O3:6 racewin_iostream.release:6"
bench racewin racewin piped "$targets" \
	"racewin.reference:1.6 racewin_scanf.O3:6.5 racewin_scanf.release:6.5 racewin_iostream.O3:6 racewin_iostream.release:6"
bench maxblock maxblock-full seconds "$(head -n 1 maxblock-full.in) full 50x50 grids" \
	"maxblock.reference:1 maxblock_scanf.O3:1.2 maxblock_scanf.release:1.2"
bench maxblock maxblock-small seconds "$((100000 / scale)) grids of side 1 to 6" \
	"maxblock.reference:1 maxblock_scanf.O3:1.5 maxblock_scanf.release:1.5"

# The plain maxblock at the same placements, for the sweep table.
# shellcheck disable=SC2046
time_group seconds maxblock-full maxblock_scanf.O3 $(printf 'maxblock_scanf.O3.p%s\n' "${placements[@]}")
row="| maxblock_scanf, -O3 | $(head -n 1 maxblock-full.in) full 50x50 grids | file |"
fastest=1e9 slowest=0
for n in "${placements[@]}"; do
	t=${medians[maxblock_scanf.O3.p$n]}
	row+=" $t |"
	fastest=$(awk -v a="$t" -v b="$fastest" 'BEGIN { print (a < b ? a : b) }')
	slowest=$(awk -v a="$t" -v b="$slowest" 'BEGIN { print (a > b ? a : b) }')
done
echo "$row ${medians[maxblock_scanf.O3]} | $(ratio "$slowest" "$fastest")x |" >>"$sweep"

# The floor: cfexpand's time (its slowest placement, from the file) against
# that of its divisions alone, and the target's verdict (bench/README.md).
floors=()
for ((r = 0; r < runs; r++)); do
	floors+=("$("${pin[@]}" ./cfexpand_floor <cfexpand.in | cut -d ' ' -f 1)")
done
floor=$(median "${floors[@]}")
m=${worsttime[cfexpand.cfexpand.file]}
r=$(ratio "$m" "$floor")
floorverdict=$(awk -v a="$m" -v b="$floor" 'BEGIN { print (a / b <= 1.35 ? "met" : "missed") }')
((quick)) && floorverdict="(quick run)"
{
	echo
	echo "| cfexpand, $pairs from a file | seconds |"
	echo "|---|---:|"
	echo "| the divisions alone (bench/cfexpand_floor.c, pairs in memory) | $floor |"
	echo "| cfexpand, slowest placement | $m |"
	echo "| cfexpand / floor (target: at most 1.35) | ${r}x $floorverdict |"
} >>"$table"

# peak COMMAND INPUT: the median peak resident set of five runs, in KiB
peak() {
	local kib=() _
	for _ in 1 2 3 4 5; do
		/usr/bin/time -f %M -o peak.txt "./$1" <"$2" >/dev/null
		kib+=("$(cat peak.txt)")
	done
	median "${kib[@]}"
}
{
	echo
	echo "| program | peak memory | with 8x the input | growth | target |"
	echo "|---|---:|---:|---:|---|"
} >>"$table"
for pair in cfexpand:cfexpand racewin:racewin maxblock:maxblock-small; do
	p=${pair%%:*} input=${pair#*:}
	small=$(peak "$p.built" "$input.in")
	large=$(peak "$p.built" "$input-8x.in")
	growth=$(awk -v a="$small" -v b="$large" 'BEGIN { printf "%+.1f%%", (b - a) * 100 / a }')
	v=$(awk -v a="$small" -v b="$large" 'BEGIN { print (b < 4096 && a < 4096 && (b - a) * 10 <= a ? "met" : "missed") }')
	((quick)) && v="(quick run)"
	echo "| $p | $small KiB | $large KiB | $growth | under 4 MiB, within 10% $v |" >>"$table"
done

cpu=$(awk -F ': *' '/^model name/ { print $2; exit }' /proc/cpuinfo 2>/dev/null || true)
{
	echo
	echo "Measured $(date -u +%Y-%m-%d) with \`$invocation\`, $(measured "$work/cmake/cfexpand/cfexpand"), on CPU: ${cpu:-unknown} ($(nproc) logical CPUs$([[ -n ${BENCH_CPU:-} ]] && echo ", runs pinned to CPU $BENCH_CPU")); $(uname -sr); ${compiler[cfexpand]} $("${compiler[cfexpand]}" -dumpfullversion 2>/dev/null || true)."
	if ((runs == 1)); then
		echo "One run of each; ratio = the other build's time / the program's time."
	else
		echo "Median of $runs interleaved runs; ratio = the other build's time / the program's time."
	fi
	echo "The program's time is that of its slowest placement (the table below)."
	echo
	echo "Placements: main, which holds the hot loops, starts N bytes into a 64-byte block; seconds, medians:"
	echo
	cat "$sweep"
	echo
	echo "Built with (from the CMake Release build; the plain versions with the same less the program's definitions, include paths, language standard and warnings, or with -O3 alone):"
	for p in "${programs[@]}"; do
		echo "- $p: \`${cflags[$p]}\`, linked with \`${lflags[$p]}\`"
	done
} >>"$table"
cat "$table"

((record == 0)) || record_table results "$work/$table"
