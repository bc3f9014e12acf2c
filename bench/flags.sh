#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# What each code-generation or hardening flag costs each program: builds the
# three programs at -O3 once per variant below, counts the instructions of
# one run with valgrind's callgrind (exact, load does not change them) and
# times RUNS interleaved runs of every variant (median wall time).
# Writes build/flags/results.md.
#   bench/flags.sh [RUNS] [VARIANT...]
# RUNS is 11 by default, the variants every one below, none first. The
# first variant named is the one the others are compared with; none must
# be among them, as every variant's output is checked against its.
# Needs valgrind.
set -euo pipefail
export LC_ALL=C

top=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-11}
[[ $runs =~ ^[1-9][0-9]*$ ]] || { echo "usage: $0 [RUNS] [VARIANT...]" >&2; exit 2; }
shift || true
command -v valgrind >/dev/null || { echo "$0: needs valgrind (apt-get install valgrind)" >&2; exit 2; }

# "none" is the reference: no hardening, and not position independent (the
# compiler's default here is PIE). Every other variant adds to it; all is
# the hardening of the release build, and release that with its loop
# alignment as well (the bench_flags test holds both to CMakeLists.txt).
hardening="-D_FORTIFY_SOURCE=2 -fstack-protector-strong -fstack-clash-protection -fcf-protection -fPIE -pie -Wl,-z,relro -Wl,-z,now"
declare -A flags=(
	[none]="-fno-pie -no-pie"
	[fortify]="-fno-pie -no-pie -D_FORTIFY_SOURCE=2"
	[stack-protector]="-fno-pie -no-pie -fstack-protector-strong"
	[stack-clash]="-fno-pie -no-pie -fstack-clash-protection"
	[cf-protection]="-fno-pie -no-pie -fcf-protection"
	[pie]="-fPIE -pie"
	[relro-now]="-fno-pie -no-pie -Wl,-z,relro -Wl,-z,now"
	[all]="$hardening"
	[release]="$hardening -falign-loops=64"
)
order=(none fortify stack-protector stack-clash cf-protection pie relro-now all release)
if (($#)); then
	order=("$@")
fi
for v in "${order[@]}"; do
	[[ -v flags[$v] ]] || { echo "$0: unknown variant $v" >&2; exit 2; }
done

work=$top/build/flags
mkdir -p "$work"
cd "$work"
cc -O2 -o generate "$top/bench/generate.c"
# Inputs for the timed runs, and smaller ones for callgrind, which runs
# far slower.
./generate cfexpand 1000000 1 >cfexpand.in
./generate racewin 2000000 3 >racewin.in
./generate maxblock-full 12 >maxblock-full.in
./generate maxblock-small 40000 5 >maxblock-small.in
./generate cfexpand 100000 1 >cfexpand.cg.in
./generate racewin 200000 3 >racewin.cg.in
./generate maxblock-full 1 >maxblock-full.cg.in
./generate maxblock-small 4000 5 >maxblock-small.cg.in

# Definitions of the programs' kind (a name and a version of their own);
# the seccomp filter is left out, as valgrind makes system calls of its own.
defs=(-DPACKAGE='"filters"' -DVERSION='"0"' -DSANDBOX=0 -DNDEBUG -std=c++17)
for v in "${order[@]}"; do
	for p in cfexpand maxblock racewin; do
		# shellcheck disable=SC2086
		c++ -O3 "${defs[@]}" ${flags[$v]} -o "$p.$v" "$top/$p/$p.cpp"
	done
done

# Each benchmark: PROGRAM:INPUT
benches=(cfexpand:cfexpand racewin:racewin maxblock:maxblock-full maxblock:maxblock-small)
for b in "${benches[@]}"; do
	p=${b%%:*} in=${b#*:}
	"./$p.none" <"$in.in" >expected.out
	for v in "${order[@]}"; do
		"./$p.$v" <"$in.in" | cmp -s - expected.out || { echo "$0: $p.$v differs on $in.in" >&2; exit 1; }
	done
done

instructions() {
	valgrind --tool=callgrind --callgrind-out-file=/dev/null "./$1" <"$2" 2>&1 >/dev/null |
		awk '/Collected :/ { print $NF }'
}
# shellcheck source=bench/timing.sh
. "$top/bench/timing.sh"

table=results.md
{
	echo "| program | input | variant | instructions | vs ${order[0]} | median time (s) | vs ${order[0]} |"
	echo "|---|---|---|---:|---:|---:|---:|"
} >"$table"
for b in "${benches[@]}"; do
	p=${b%%:*} in=${b#*:}
	declare -A ir=() times=()
	for v in "${order[@]}"; do
		ir[$v]=$(instructions "$p.$v" "$in.cg.in")
		times[$v]=""
	done
	for ((r = 0; r < runs; r++)); do
		for v in "${order[@]}"; do
			times[$v]+=" $(seconds "$p.$v" "$in.in")"
		done
	done
	base_ir=${ir[${order[0]}]}
	# shellcheck disable=SC2086
	base_t=$(median ${times[${order[0]}]})
	for v in "${order[@]}"; do
		# shellcheck disable=SC2086
		t=$(median ${times[$v]})
		awk -v p="$p" -v input="$in" -v v="$v" -v i="${ir[$v]}" -v bi="$base_ir" -v t="$t" -v bt="$base_t" \
			'BEGIN { printf "| %s | %s | %s | %d | %+.2f%% | %.4f | %.2fx |\n", p, input, v, i, (i - bi) * 100 / bi, t, t / bt }' >>"$table"
	done
	unset ir times
done
echo "instructions: one run on the smaller input, callgrind; time: median of $runs interleaved runs; vs ${order[0]}: the instructions' change from that variant, the time's ratio to it" >>"$table"
cat "$table"
