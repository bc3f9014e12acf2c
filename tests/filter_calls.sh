#!/bin/sh
# SPDX-License-Identifier: MIT
# The system calls a program's seccomp filter allows, as the compiler of
# the build sees them: the source is preprocessed with the build's own
# compiler, flags and definitions, so that the filter's #if branches, its
# FILTER_SEEK and every __NR_ number are the target's. Written to OUTPUT:
#   allowed N   for each number that the filter lets through, that is each
#               comparison of the call's number (BPF_JMP|BPF_JEQ|BPF_K)
#               followed by a return of SECCOMP_RET_ALLOW, as ALLOW()
#               writes it; none where the build has no filter
#   NAME N      for each system call that the target's headers number
# so that a test can compare the names a document or a test lists with
# what the filter allows, by number, on any architecture. The definitions
# are the program's, each given to the compiler with -D but SANDBOX, so
# that a build with the filter switched off still reads the filter that
# its source has for the target.
#   filter_calls.sh OUTPUT SOURCE COMPILER [ARGUMENT...] [-- DEFINITION...]
set -eu
output=$1 source=$2
shift 2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# The compiler and its arguments stay in "$@"; the definitions join them.
n=$#
while [ "$n" -gt 0 ]; do
	a=$1
	shift
	n=$((n - 1))
	[ "$a" = -- ] && break
	set -- "$@" "$a"
done
while [ "$n" -gt 0 ]; do
	case $1 in
	"" | SANDBOX | SANDBOX=*) ;;
	*) set -- "$@" "-D$1" ;;
	esac
	shift
	n=$((n - 1))
done

# evaluate EXPRESSION: its value in decimal, as the preprocessor left it
# (numbers with U or L suffixes, |, +, parentheses); "?" for anything
# else, such as an offsetof().
evaluate() {
	e=$(printf '%s' "$1" | sed -E 's/(0[xX][0-9a-fA-F]+|[0-9]+)[uUlL]+/\1/g')
	case "$e" in
	*[!0-9a-fA-FxX\|\&+*\(\)\<\>\ -]* | "") echo "?" ;;
	*) # The text is expanded first: in $(( )) a shell takes a variable's
		# value as a number, not as an expression.
		# shellcheck disable=SC2004
		echo $(($e))
		;;
	esac
}

# The initializer of the filter array, one element a line, its four fields
# (code, jt, jf, k) apart by tabs: commas inside parentheses stay within
# their field.
"$@" -E -P -x c++ "$source" >"$tmp/source.i"
awk '/sock_filter filter\[\] *= *\{/ { on = 1; sub(/.*filter\[\] *= *\{/, "") }
     on { body = body " " $0 }
     on && /^ *\};/ { on = 0 }
     END {
         depth = 0; paren = 0; field = ""; line = ""
         for (i = 1; i <= length(body); i++) {
             c = substr(body, i, 1)
             if (c == "(") paren++
             if (c == ")") paren--
             if (c == "{") { depth++; if (depth == 1) { field = ""; line = "" }; continue }
             if (c == "}") {
                 if (depth == 1) print line field
                 depth--
                 if (depth < 0) exit
                 continue
             }
             if (depth == 1 && paren == 0 && c == ",") { line = line field "\t"; field = ""; continue }
             if (depth == 1) field = field c
         }
     }' "$tmp/source.i" >"$tmp/elements"

: >"$output"
jeq=$(evaluate "0x05 | 0x10 | 0x00") ret=$(evaluate "0x06 | 0x00") allow=$(evaluate 0x7fff0000)
candidate=
tab=$(printf '\t')
while IFS=$tab read -r code jt jf k; do
	code=$(evaluate "$code") k=$(evaluate "$k")
	if [ -n "$candidate" ] && [ "$code" = "$ret" ] && [ "$k" = "$allow" ]; then
		echo "allowed $candidate" >>"$output"
	fi
	candidate=
	if [ "$code" = "$jeq" ] && [ "$(evaluate "$jt")" = 0 ] && [ "$(evaluate "$jf")" = 1 ]; then
		candidate=$k
	fi
done <"$tmp/elements"

# Every __NR_ name of the target's headers, and its number.
printf '#include <sys/syscall.h>\n' | "$@" -E -dM -x c++ - |
	sed -n 's/^#define __NR_\([A-Za-z0-9_]*\) .*/\1/p' | sort -u >"$tmp/names"
{
	printf '#include <sys/syscall.h>\n'
	sed 's/.*/@&@ __NR_&/' "$tmp/names"
} | "$@" -E -P -x c++ - | sed -n 's/^@\([A-Za-z0-9_]*\)@ */\1 /p' |
	while read -r name value; do
		v=$(evaluate "$value")
		[ "$v" = "?" ] || echo "$name $v"
	done >>"$output"
