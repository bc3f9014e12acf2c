# SPDX-License-Identifier: MIT
# Timing helpers shared by the benchmark scripts; sourced, not run.
# shellcheck shell=bash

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
