#!/bin/sh
# SPDX-License-Identifier: MIT
# The programs share no code, so the layer they have in common is copied
# into each between marker comments, and this check keeps the copies alike:
# it fails on a missing or doubled marker and on any difference between the
# copies but the ones listed below, and shows the difference as a diff.
#   shared_layer_test.sh SOURCE_DIR
set -eu
source=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# What may differ, one line each: the program, the region, and a text; the
# one line of that program's copy that holds the text is left out of the
# comparison. maxblock alone gives back what it read past its last case,
# with lseek(2), so its filter alone allows that call.
allowed() {
	cat <<'EOF'
maxblock layer ALLOW(FILTER_SEEK)
EOF
}

status=0
complain() {
	echo "$*"
	status=1
}

# compare REGION MARKER PROGRAM...: each program's copy of the region into
# $tmp/REGION/PROGRAM.cpp, less its allowed lines, and the copies compared.
compare() {
	region=$1 marker=$2
	shift 2
	mkdir "$tmp/$region"
	for p in "$@"; do
		file=$source/$p/$p.cpp
		b="// === $marker: begin ===" e="// === $marker: end ==="
		nb=$(grep -cxF -- "$b" "$file" || true)
		ne=$(grep -cxF -- "$e" "$file" || true)
		if [ "$nb" != 1 ] || [ "$ne" != 1 ]; then
			complain "$p/$p.cpp has the line '$b' ${nb:-0} times and '$e' ${ne:-0} times: each must stand there once"
			continue
		fi
		begin=$(grep -nxF -- "$b" "$file" | cut -d: -f1)
		end=$(grep -nxF -- "$e" "$file" | cut -d: -f1)
		if [ "$begin" -ge "$end" ]; then
			complain "$p/$p.cpp: the $marker ends (line $end) before it begins (line $begin)"
			continue
		fi
		echo "$p/$p.cpp: the $marker is lines $((begin + 1)) to $((end - 1))"
		sed -n "$((begin + 1)),$((end - 1))p" "$file" >"$tmp/$region/$p.full"
		cp "$tmp/$region/$p.full" "$tmp/$region/$p.cpp"
		allowed | while read -r program where text; do
			[ "$program" = "$p" ] && [ "$where" = "$region" ] || continue
			n=$(grep -cF -- "$text" "$tmp/$region/$p.full" || true)
			if [ "$n" != 1 ]; then
				echo "$p/$p.cpp: the $marker holds $n lines with '$text', where one may differ: correct the list in tests/shared_layer_test.sh"
				exit 1
			fi
			grep -vF -- "$text" "$tmp/$region/$p.cpp" >"$tmp/$region/$p.less" || true
			mv "$tmp/$region/$p.less" "$tmp/$region/$p.cpp"
		done || status=1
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
				"line 1 is the first after the begin marker): bring the change to every copy."
		fi
	done
}

compare layer "shared layer" cfexpand maxblock racewin
compare reader "shared number reader" cfexpand racewin
if [ "$status" = 0 ]; then
	echo "the copies of the shared layer and of the number reader are alike"
fi
exit "$status"
