# SPDX-License-Identifier: MIT
# Timing helpers shared by the benchmark scripts; sourced, not run.
# shellcheck shell=bash

# pin: a command prefix that every timed run goes through (taskset -c N,
# or nothing).
pin=()
now() { echo "${EPOCHREALTIME/,/.}"; }
# seconds COMMAND INPUT: the wall time of one run reading INPUT as a file,
# output thrown away
seconds() {
	local t0 t1
	t0=$(now)
	"${pin[@]}" "./$1" <"$2" >/dev/null
	t1=$(now)
	awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.4f", b - a }'
}
# piped COMMAND INPUT: the same with INPUT coming down a pipe from cat
piped() {
	local t0 t1
	t0=$(now)
	# shellcheck disable=SC2002 # the pipe is what is timed
	cat "$2" | "${pin[@]}" "./$1" >/dev/null
	t1=$(now)
	awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.4f", b - a }'
}
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
# measured PROGRAM: what a results table was measured on, from the program
# that was timed and the checkout: its version line and the commit, with a
# mark when the working tree differed from it.
measured() {
	local commit
	commit=$(git -C "${BASH_SOURCE[0]%/*}" rev-parse --short HEAD 2>/dev/null) || commit="no git"
	# The tables' own file aside: one bench's record makes it differ.
	[[ -n $(git -C "${BASH_SOURCE[0]%/*}" status --porcelain --untracked-files=no -- ':/' ':!/bench/README.md' 2>/dev/null) ]] &&
		commit+=" with uncommitted changes"
	echo "$("$1" --version | head -n 1), commit $commit"
}
# record_table NAME TABLE: TABLE written into bench/README.md between its
# "<!-- NAME: begin -->" and "<!-- NAME: end -->" lines, which must be there.
record_table() {
	local readme
	readme=${BASH_SOURCE[0]%/*}/README.md
	[[ $(grep -c -e "^<!-- $1: begin -->$" -e "^<!-- $1: end -->$" "$readme") == 2 ]] ||
		{ echo "$0: no $1 markers in $readme" >&2; exit 1; }
	awk -v results="$2" -v begin="<!-- $1: begin -->" -v end="<!-- $1: end -->" '
		$0 == end { skipping = 0 }
		!skipping { print }
		$0 == begin { while ((getline l < results) > 0) print l; skipping = 1 }
	' "$readme" >"$readme.new"
	mv "$readme.new" "$readme"
	echo "$0: results written into $readme"
}
