#!/bin/sh
# SPDX-License-Identifier: MIT
# The programs share no code, so the layer they have in common is copied
# into each between marker comments, and this check keeps the copies alike:
# it fails on a missing or doubled marker and on any difference between the
# copies, and shows the difference as a diff. What one program needs more
# is switched on by a definition beside its PROGRAM line, outside the
# markers, so the copies are the same text to the byte. Each file reads as
# its program first: before main stand only its own declarations of what
# it uses, and the copies begin after main; a marker of any other region
# fails.
#   shared_layer_test.sh [SOURCE_DIR]
#   shared_layer_test.sh --write PROGRAM [SOURCE_DIR]
# --write copies PROGRAM's regions, markers excluded, into the other files
# that hold them, then checks.
set -eu
from=
if [ "${1:-}" = --write ]; then
	[ $# -ge 2 ] || { echo "usage: $0 [--write PROGRAM] [SOURCE_DIR]" >&2; exit 2; }
	from=$2
	shift 2
fi
source=${1:-$(dirname "$0")/..}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

status=0
complain() {
	echo "$*"
	status=1
}

# bounds FILE MARKER: the line numbers of the region's begin and end
# markers, as "BEGIN END"; nothing, with a complaint, when a marker is
# missing, doubled or out of order.
bounds() {
	b="// === $2: begin ===" e="// === $2: end ==="
	nb=$(grep -cxF -- "$b" "$source/$1" || true)
	ne=$(grep -cxF -- "$e" "$source/$1" || true)
	if [ "$nb" != 1 ] || [ "$ne" != 1 ]; then
		echo "$1 has the line '$b' ${nb:-0} times and '$e' ${ne:-0} times: each must stand there once" >&2
		return 1
	fi
	begin=$(grep -nxF -- "$b" "$source/$1" | cut -d: -f1)
	end=$(grep -nxF -- "$e" "$source/$1" | cut -d: -f1)
	if [ "$begin" -ge "$end" ]; then
		echo "$1: the $2 ends (line $end) before it begins (line $begin)" >&2
		return 1
	fi
	echo "$begin $end"
}

# write MARKER PROGRAM...: the region of $from's file into each other
# program's file, between its markers.
write() {
	marker=$1
	shift
	case " $* " in
	*" $from "*) ;;
	*) return 0 ;;
	esac
	range=$(bounds "$from/$from.cpp" "$marker") || exit 1
	sed -n "$((${range% *} + 1)),$((${range#* } - 1))p" "$source/$from/$from.cpp" >"$tmp/region"
	for p in "$@"; do
		[ "$p" != "$from" ] || continue
		file=$p/$p.cpp
		range=$(bounds "$file" "$marker") || exit 1
		{
			head -n "${range% *}" "$source/$file"
			cat "$tmp/region"
			tail -n "+${range#* }" "$source/$file"
		} >"$tmp/new"
		if ! cmp -s "$tmp/new" "$source/$file"; then
			cat "$tmp/new" >"$source/$file"
			echo "$file: the $marker written from $from/$from.cpp"
		fi
	done
}

# compare REGION MARKER PROGRAM...: each program's copy of the region into
# $tmp/REGION/PROGRAM.cpp, and the copies compared.
compare() {
	region=$1 marker=$2
	shift 2
	mkdir "$tmp/$region"
	for p in "$@"; do
		file=$p/$p.cpp
		if ! range=$(bounds "$file" "$marker" 2>&1); then
			complain "$range"
			continue
		fi
		begin=${range% *} end=${range#* }
		echo "$file: the $marker is lines $((begin + 1)) to $((end - 1))"
		sed -n "$((begin + 1)),$((end - 1))p" "$source/$file" >"$tmp/$region/$p.cpp"
	done
	# Each copy against the first one found, as a diff that shows what to
	# copy.
	first=
	for p in "$@"; do
		if [ ! -f "$tmp/$region/$p.cpp" ]; then
			continue
		elif [ -z "$first" ]; then
			first=$p
		elif ! diff -u "$tmp/$region/$first.cpp" "$tmp/$region/$p.cpp" >"$tmp/diff"; then
			sed "1c\\
--- $first/$first.cpp, $marker
2c\\
+++ $p/$p.cpp, $marker" "$tmp/diff"
			complain "The $marker of $first/$first.cpp and of $p/$p.cpp differ (above, - is $first's, + is $p's;" \
				"line 1 is the first after the begin marker): bring the change to every copy," \
				"with $0 --write PROGRAM."
		fi
	done
}

if [ -n "$from" ]; then
	case $from in
	cfexpand | maxblock | racewin) ;;
	*) echo "$0: --write takes cfexpand, maxblock or racewin, not '$from'" >&2; exit 2 ;;
	esac
	write "shared layer" cfexpand maxblock racewin
	write "shared number reader" cfexpand racewin
fi
compare layer "shared layer" cfexpand maxblock racewin
compare reader "shared number reader" cfexpand racewin

# order PROGRAM MARKER...: the file's region markers are those named, and
# each region begins after main, the one line that starts "int main(".
order() {
	file=$1/$1.cpp
	main=$(grep -n '^int main(' "$source/$file" | cut -d: -f1)
	if [ "$(echo "$main" | wc -w)" != 1 ]; then
		complain "$file: no single line starting 'int main('"
		return
	fi
	shift
	for marker in "$@"; do
		range=$(bounds "$file" "$marker" 2>/dev/null) || continue
		[ "${range% *}" -gt "$main" ] || complain "$file: the $marker must begin after main (line $main)"
	done
	grep -n '^// === .*: \(begin\|end\) ===$' "$source/$file" | while IFS=: read -r n text; do
		name=${text#// === }
		name=${name%: *}
		case " $(printf '/%s/ ' "$@") " in
		*" /$name/ "*) ;;
		*) echo "$file:$n: '$text' marks no region that $file holds" ;;
		esac
	done >"$tmp/stray"
	[ ! -s "$tmp/stray" ] || complain "$(cat "$tmp/stray")"
}
order cfexpand "shared layer" "shared number reader"
order maxblock "shared layer"
order racewin "shared layer" "shared number reader"
if [ "$status" = 0 ]; then
	echo "the copies of the shared layer and of the number reader are alike"
fi
exit "$status"
