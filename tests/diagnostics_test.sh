#!/bin/sh
# SPDX-License-Identifier: MIT
# Every diagnostic the program can write stands in the DIAGNOSTICS section
# of its manual page or of the page the three programs share, as
# installed, each on a line of its own as the page renders, with L for the
# line number, reason for the error's text, arg for the argument, and on
# the shared page program for the program's name:
#   PROGRAM: line L: WHAT         for each badinput(at, "WHAT") in the source
#   PROGRAM: WHAT error: reason   for each ioerror("WHAT") in the source
#   the two lines of a usage error, as the program writes them for "arg",
#   and the words it adds after an argument that is cut short.
#   diagnostics_test.sh GROFF PROGRAM SOURCE PAGE SHARED_PAGE BINARY
set -eu
groff=$1 program=$2 source=$3 page=$4 shared=$5 binary=$6
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# diagnostics PAGE: the section as a reader sees it, one paragraph or tag
# a line.
diagnostics() {
	"$groff" -man -Tascii -P-cbou -rLL=1000n "$1" 2>/dev/null |
		sed -n '/^DIAGNOSTICS$/,/^[A-Z]/p' | sed 's/^ *//; s/  */ /g' >"$tmp/part"
	if [ ! -s "$tmp/part" ]; then
		echo "$1: no DIAGNOSTICS section"
		exit 1
	fi
	cat "$tmp/part"
}
diagnostics "$page" >"$tmp/section"
diagnostics "$shared" >"$tmp/shared"
sed "s/\<program\>/$program/g" "$tmp/shared" >>"$tmp/section"

# The calls in the source, a line each, comments left out; a definition
# ("void badinput(...)") is no call.
sed 's://.*$::' "$source" | tr '\n\t' '  ' |
	grep -oE '(void )?(badinput|ioerror)\(([^()]|\([^()]*\))*\)' | grep -v '^void ' >"$tmp/calls" || true
if [ ! -s "$tmp/calls" ]; then
	echo "$source: no call of badinput() or ioerror() found"
	exit 1
fi

status=0
while read -r call; do
	what=$(printf '%s\n' "$call" | sed -n 's/.*"\([^"]*\)")$/\1/p')
	if [ -z "$what" ]; then
		echo "$source: $call: a message that is not a string literal, which this check cannot see"
		status=1
		continue
	fi
	case "$call" in
	badinput*) printf '%s: line L: %s\n' "$program" "$what" >>"$tmp/messages" ;;
	ioerror*) printf '%s: %s error: reason\n' "$program" "$what" >>"$tmp/messages" ;;
	esac
done <"$tmp/calls"

# A usage error comes from the layer, the same for any argument: what the
# program writes is its message.
"$binary" arg 2>>"$tmp/messages" >/dev/null </dev/null || true
long=$(printf '%0300d' 0)
cut=$("$binary" "$long" 2>&1 >/dev/null </dev/null | sed -n "1s/^.*'//p" || true)
sort -u "$tmp/messages" -o "$tmp/messages"

while read -r message; do
	if ! grep -qxF -- "$message" "$tmp/section"; then
		echo "DIAGNOSTICS of neither $page nor $shared has the line '$message'"
		status=1
	fi
done <"$tmp/messages"
if [ -z "$cut" ] || ! grep -qF -- "$cut" "$tmp/section"; then
	echo "DIAGNOSTICS of neither $page nor $shared says what follows an argument that is cut short ('$cut')"
	status=1
fi
if [ "$status" = 0 ]; then
	echo "all $(wc -l <"$tmp/messages") diagnostics of $source are in the DIAGNOSTICS of $page and $shared"
fi
exit "$status"
