#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Coverage-guided fuzzing of one program on its standard input.
#   fuzz/fuzz.sh PROGRAM [SECONDS]
# builds PROGRAM with AFL++ instrumentation, AddressSanitizer and
# UndefinedBehaviorSanitizer into build/fuzz/PROGRAM, fuzzes it for SECONDS
# (default 900) from its example input in examples/ and the further seeds in
# fuzz/seeds/PROGRAM, and prints a summary.
# Findings stay in build/fuzz/PROGRAM/findings/default/{crashes,hangs}.
set -euo pipefail

usage() { echo "usage: $0 cfexpand|maxblock|racewin [SECONDS]" >&2; exit 2; }
program=${1:-}
seconds=${2:-900}
case $program in cfexpand | maxblock | racewin) ;; *) usage ;; esac
[[ $seconds =~ ^[0-9]+$ ]] || usage

top=$(cd "$(dirname "$0")/.." && pwd)
if ! command -v afl-fuzz >/dev/null || ! command -v afl-clang-fast++ >/dev/null; then
	echo "$0: AFL++ is missing: sudo apt-get install afl++" >&2
	exit 2
fi

work=$top/build/fuzz/$program
mkdir -p "$work"
AFL_USE_ASAN=1 AFL_USE_UBSAN=1 AFL_QUIET=1 \
	afl-clang-fast++ -std=c++17 -O2 -g -fno-sanitize-recover=all -DSANDBOX=0 \
	-o "$work/$program" "$top/$program/$program.cpp"

# afl-fuzz takes one folder of seeds.
rm -rf "$work/seeds"
mkdir "$work/seeds"
cp "$top/examples/$program.in" "$work/seeds/example"
cp "$top/fuzz/seeds/$program"/* "$work/seeds/"

# A fresh run each time; -V ends it after the given time.
rm -rf "$work/findings"
AFL_SKIP_CPUFREQ=1 AFL_NO_UI=1 AFL_I_DONT_CARE_ABOUT_MISSING_CRASHES=1 \
	AFL_NO_AFFINITY=1 \
	afl-fuzz -i "$work/seeds" -o "$work/findings" -V "$seconds" -t 2000 \
	-- "$work/$program" >"$work/afl.log" 2>&1 || {
	tail -n 20 "$work/afl.log" >&2
	exit 1
}

stats=$work/findings/default/fuzzer_stats
get() { awk -F' *: *' -v k="$1" '$1 == k { print $2 }' "$stats"; }
printf '%s: %s s, %s executions, %s paths, %s edges (%s), %s crashes, %s hangs\n' \
	"$program" "$(get run_time)" "$(get execs_done)" "$(get corpus_count)" \
	"$(get edges_found)" "$(get bitmap_cvg)" "$(get saved_crashes)" "$(get saved_hangs)"
