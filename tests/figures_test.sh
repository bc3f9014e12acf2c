#!/bin/sh
# SPDX-License-Identifier: MIT
# Speed and memory figures live in bench/README.md alone, beside the
# machine and the command that measured them; anywhere else they go stale
# unseen. This check fails on one in the comments of the C and C++ sources
# and of the shell scripts (every *.sh, and .ci/'s, but this one, whose
# comments give examples), in the CMake
# files and the presets, in README.md, HACKING.md and the changelogs
# (packaging/changelog, CHANGELOG.md). A pointer to bench/README.md holds
# no figure and passes.
#
# A figure is a number (digits, or a number word before "times") with what
# makes it a measurement: a percentage ("7%"), a ratio ("1.6x", "1.8 times
# faster", "twice as fast", "a speed-up of 2"), a duration with its unit
# ("2.3 s", "45 ms", also a timeout's: the code that sets it is its home),
# a rate ("120 MB/s", "3 M cases per second"), or a size in the same clause
# as peak, RSS, resident, footprint or memory use ("4 MiB peak"). A size
# alone is a buffer's or a pipe's and passes, as do counts, versions,
# dates, line numbers and dimensions ("4x4").
#
# Each line is read together with the next, so that a figure that a line
# break cuts is found; it is reported at the line on which it starts.
# Before the tree, the check is run on phrases that it must and must not
# report, in each kind of file, so that it cannot pass by finding nothing.
#   figures_test.sh [SOURCE_DIR]
set -eu
source=${1:-$(dirname "$0")/..}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# figures KIND FILE...: each figure as FILE:LINE: FIGURE. KIND is c (the
# text of // and /* */ comments, outside strings), sh (the text after a #
# that starts a line or follows a blank, outside quotes on its line) or
# whole (every line, less a CMake comment's #).
figures() {
	kind=$1
	shift
	awk -v kind="$kind" '
	function comment(line,   t, c, i, n, q) {
		if (kind == "whole")
			return line
		if (kind == "sh" && FNR == 1 && line ~ /^#!/)
			return ""
		t = ""
		n = length(line)
		for (i = 1; i <= n; i++) {
			c = substr(line, i, 1)
			if (kind == "sh") {
				if (q != "") {
					if (c == "\\" && q == "\"")
						i++
					else if (c == q)
						q = ""
				} else if (c == "\"" || c == sq)
					q = c
				else if (c == "\\")
					i++
				else if (c == "#" && (i == 1 || substr(line, i - 1, 1) ~ /[ \t]/))
					return substr(line, i + 1)
			} else if (block) {
				if (substr(line, i, 2) == "*/") {
					block = 0
					i++
				} else
					t = t c
			} else if (q != "") {
				if (c == "\\")
					i++
				else if (c == q)
					q = ""
			} else if (c == "\"" || c == sq)
				q = c
			else if (substr(line, i, 2) == "//")
				return t " " substr(line, i + 2)
			else if (substr(line, i, 2) == "/*") {
				block = 1
				i++
				t = t " "
			}
		}
		return t
	}
	function check(a, b, no,   s, k, rest, off) {
		s = tolower(a " " b)
		for (k = 1; k <= npat; k++) {
			rest = s
			off = 0
			while (match(rest, pat[k])) {
				if (off + RSTART <= length(a)) {
					found = substr(a " " b, off + RSTART, RLENGTH)
					sub(/^[^A-Za-z0-9µ]+/, "", found)
					sub(/[^A-Za-z0-9%]+$/, "", found)
					print file ":" no ": " found
				}
				off += RSTART + RLENGTH - 1
				rest = substr(rest, RSTART + RLENGTH)
			}
		}
	}
	BEGIN {
		sq = "\047"
		n = "[0-9]+([.,][0-9]+)*"
		before = "(^|[^a-z0-9_.])"
		after = "([^a-z0-9_]|$)"
		words = "two|three|four|five|six|seven|eight|nine|ten|twenty|thirty|forty|fifty|sixty|seventy|eighty|ninety|hundred|thousand"
		size = " ?(b|bytes?|[kmgt]i?b)" after
		memory = "(peak|rss|resident|footprint|of memory|memory use|memory usage)"
		clause = "[^.;:,()\"]*"
		pat[++npat] = before n " ?%"
		pat[++npat] = before n " ?(x|×)" after
		pat[++npat] = before "(" n "|" words ") +times +(faster|slower|quicker|longer|shorter|as fast|as slow|as quick|as long|as much|that of|the speed|the time)"
		pat[++npat] = "(^|[^a-z])(twice|half) +(as (fast|slow|quick|long|much)|the (speed|time|memory))"
		pat[++npat] = "(^|[^a-z])(speed-?ups?|slow-?downs?) +((of|by) +)?((about|around|nearly|roughly|up to) +)?" n
		pat[++npat] = before n " ?(ns|us|µs|ms|s|secs?|seconds?|milliseconds?|microseconds?|nanoseconds?|mins?|minutes?|hours?)" after
		pat[++npat] = before n "( ?[a-zµ]+)?( [a-zµ]+)?(/s|/secs?|/seconds?| per (seconds?|secs?|s|ms|milliseconds?|minutes?)| an? (second|minute))" after
		pat[++npat] = before n size "(" clause "[^a-z])?" memory
		pat[++npat] = "(^|[^a-z])" memory clause before n size
	}
	FNR == 1 {
		if (file != "")
			check(prev, "", prevno)
		file = FILENAME
		prev = ""
		block = 0
	}
	{
		# A comment cut over lines reads as one: its marks and blanks go.
		t = comment($0)
		if (kind == "whole")
			sub(/^[ \t]*#+/, "", t)
		gsub(/[ \t]+/, " ", t)
		sub(/^ /, "", t)
		sub(/ $/, "", t)
		check(prev, t, prevno)
		prev = t
		prevno = FNR
	}
	END {
		if (file != "")
			check(prev, "", prevno)
	}' "$@"
}

# The calibration: each phrase as a comment of C and of the shell and as a
# line of a whole file, one a paragraph. Those of the first list must be
# found where they stand, those of the second not at all.
cat >"$tmp/figures" <<'EOF'
7% slower
up to 1.6x
takes 2.3 s
120 MB/s
a 4 MiB peak
1.8 times faster
in 45 ms
twice as fast
some fifty times slower
within 1.35 times that of its divisions
a speed-up of 2.1
3 M cases per second
peak RSS of 3.9 MB
waits for up to 5 s
at 12 % of the time
EOF
cat >"$tmp/others" <<'EOF'
a 64 KiB buffer of 65,536 bytes
a pipe of 16 pages, of 64 KiB on ppc64el
Debian 12 and CMake 3.25; version 1.4.0 of 2026-12-03
line 42, up to 100 faulty chunks, 8 such writes in a row
x86-64, s390x, a 4x4 grid, 0x7fff, -O3, -falign-loops=64
blocks of about 10 MB, --block 10M
its speed does not depend on where the code is
EOF
status=0
for kind in c sh whole; do
	case $kind in
	c) mark='// ' ;;
	sh) mark='# ' ;;
	whole) mark= ;;
	esac
	{
		echo 'int x; // a line of code before'
		sed "s|^|$mark|; G" "$tmp/figures" "$tmp/others"
	} >"$tmp/sample.$kind"
	figures "$kind" "$tmp/sample.$kind" >"$tmp/found.$kind"
	lines=$(wc -l <"$tmp/figures")
	want=$(seq 2 2 $((2 * lines)) | tr '\n' ' ')
	got=$(sed 's/^[^:]*:\([0-9]*\):.*/\1/' "$tmp/found.$kind" | sort -nu | tr '\n' ' ')
	if [ "$got" != "$want" ]; then
		echo "the check itself is wrong on $kind: it reports these among its samples (a figure on each even line up to $((2 * lines)), none after):"
		sed "s|^$tmp/||" "$tmp/found.$kind"
		status=1
	fi
done
[ $status = 0 ] || exit 1

cd "$source"
found=$tmp/found
: >"$found"
for f in README.md HACKING.md CHANGELOG.md packaging/changelog; do
	[ ! -f "$f" ] || figures whole "$f" >>"$found"
done
# files FIND-TEST...: the files of the source that pass the test, sorted;
# none from git's folder, from build/ (where the presets, CI and the
# benchmark build and unpack other commits) or from a build folder (one
# with a CMakeCache.txt, as a distribution's may stand in the source).
files() {
	find . -type d \( -name .git -o -path ./build -o -exec test -e {}/CMakeCache.txt \; \) -prune -o -type f \( "$@" \) -print |
		sed 's|^\./||' | sort
}
files -name CMakeLists.txt -o -name '*.cmake' -o -name '*.cmake.in' -o -name CMakePresets.json >"$tmp/whole"
files -name '*.c' -o -name '*.cpp' -o -name '*.h' -o -name '*.hpp' >"$tmp/c"
# This script's own comments give examples, not measurements.
files -name '*.sh' ! -path ./tests/figures_test.sh -o -path './.ci/*' >"$tmp/sh"
for kind in whole c sh; do
	if [ -s "$tmp/$kind" ]; then
		# shellcheck disable=SC2046 # the paths hold no blanks
		figures "$kind" $(cat "$tmp/$kind") >>"$found"
	fi
done
if [ -s "$found" ]; then
	cat "$found"
	echo "speed and memory figures belong in bench/README.md alone: point there instead"
	exit 1
fi
echo "no speed or memory figure in the files this test reads"
