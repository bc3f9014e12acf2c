#!/bin/sh
# SPDX-License-Identifier: MIT
# Runs each program on its example, EXAMPLES/PROGRAM.in, shows what it
# wrote, and says whether that is EXAMPLES/PROGRAM.out, with status 0 and
# nothing on standard error; fails if any one is not. The output is kept
# in OUT_DIR/PROGRAM.example.out.
#   check.sh EXAMPLES OUT_DIR PROGRAM PATH [PROGRAM PATH]...
set -u
examples=$1 out_dir=$2
shift 2
failed=0
while [ $# -ge 2 ]; do
	program=$1 path=$2
	shift 2
	out=$out_dir/$program.example.out
	echo "\$ $program < examples/$program.in"
	"$path" <"$examples/$program.in" >"$out" 2>&1
	status=$?
	cat "$out"
	if [ "$status" = 0 ] && cmp -s "$out" "$examples/$program.out"; then
		echo "$program: matches examples/$program.out"
	else
		echo "$program: does not match examples/$program.out (exit status $status; - expected, + written):"
		diff -u "$examples/$program.out" "$out"
		failed=1
	fi
done
exit $failed
