#!/bin/sh
# SPDX-License-Identifier: MIT
# The system calls a program's seccomp filter allows, and those the tests
# list for it, on each architecture given: the preprocessor decides them
# (the filter's #if branches, its FILTER_SEEK, every __NR_ number; the
# #if of tests/programs.hpp), so the program's shared layer and
# tests/programs.hpp are preprocessed for each. The build's own target is
# preprocessed with the build's compiler, flags and definitions; any other
# architecture with its triple's preprocessor, TRIPLE-cpp (Debian's
# cpp-TRIPLE and libc6-dev-ARCH-cross), where CI checks it: the triple is
# that of a row of both .ci/cross's and .ci/confined's tables, unless CI
# runs the architecture natively (amd64 in .ci/run, i386 in .ci/i386).
# Written to OUTPUT, each line tagged with its architecture:
#   ARCH allowed N   for each number that the filter lets through, that is
#                    each comparison of the call's number
#                    (BPF_JMP|BPF_JEQ|BPF_K) followed by a return of
#                    SECCOMP_RET_ALLOW, as ALLOW() writes it; none where the
#                    filter has no branch for the architecture
#   ARCH tested NAME for each call that tests/programs.hpp lists for it
#   ARCH NAME N      for each system call that the headers number
#   ARCH skip WHY    where no preprocessor for the architecture is installed
#   ARCH fails WHY   where CI checks it nowhere
# so that a test can compare the names a document or a test lists with
# what the filter allows, by number, on every architecture. The
# definitions are the program's, each given with -D but SANDBOX, so that
# a build with the filter switched off still reads the filter that its
# source has.
#   filter_calls.sh OUTPUT SOURCE TESTS "TARGET ARCH..." COMPILER [ARGUMENT...] [-- DEFINITION...]
#   filter_calls.sh --packages
# TESTS is tests/programs.hpp; TARGET the build's architecture, then the
# others to check. --packages names the Debian packages that give this
# machine every other architecture's preprocessor and headers.
set -eu
ci=$(dirname "$0")/../.ci

# The architectures CI runs natively, and their triples.
native="
amd64 x86_64-linux-gnu
i386  i686-linux-gnu
"
# column SCRIPT ARCH N: field N of ARCH's row in the table of .ci/SCRIPT.
column() { sed -n '/^table="$/,/^"$/p' "$ci/$1" | awk -v a="$2" -v n="$3" '$1 == a { print $n }'; }
# triple ARCH: its triple, or nothing where CI checks it nowhere.
triple() {
	t=$(printf '%s\n' "$native" | awk -v a="$1" '$1 == a { print $2 }')
	if [ -n "$t" ]; then
		echo "$t"
	else
		t=$(column cross "$1" 2)
		if [ -n "$t" ] && [ "$t" = "$(column confined "$1" 3)" ]; then echo "$t"; fi
	fi
}

if [ "${1:-}" = --packages ]; then
	host=$(dpkg --print-architecture)
	for arch in $(printf '%s\n' "$native" | awk 'NF { print $1 }') \
		$(sed -n '/^table="$/,/^"$/p' "$ci/cross" | awk 'NF > 1 { print $1 }'); do
		[ "$arch" = "$host" ] && continue
		t=$(triple "$arch")
		[ -n "$t" ] && echo "cpp-$(echo "$t" | tr _ -) libc6-dev-$arch-cross"
	done
	exit 0
fi

output=$1 source=$2 tests=$3 archs=$4
shift 4
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# The compiler and its arguments stay in "$@"; the definitions go to
# $definitions, as -D arguments (none holds white space).
definitions=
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
	*) definitions="$definitions -D$1" ;;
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

# calls ARCH PREPROCESSOR...: the lines for ARCH, read with PREPROCESSOR.
calls() {
	arch=$1
	shift
	# The program's lines before its first include (its name and what it
	# switches on) and the shared layer, which holds the filter, with only
	# the filter's own headers (those in a folder: linux/, sys/): what is
	# left the C preprocessor reads as well, so that a preprocessor alone,
	# with the C library's headers, does for an architecture.
	# shellcheck disable=SC2086 # the definitions are words of their own
	sed -n '1,/^#include/{/^#include/!p;}; /=== shared layer: begin ===/,/=== shared layer: end ===/{/^#include <[^/]*>/!p;}' \
		"$source" | "$@" -E -P $definitions - >"$tmp/source.i"
	# The initializer of the filter array, one element a line, its four fields
	# (code, jt, jf, k) apart by tabs: commas inside parentheses stay within
	# their field.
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

	jeq=$(evaluate "0x05 | 0x10 | 0x00") ret=$(evaluate "0x06 | 0x00") allow=$(evaluate 0x7fff0000)
	candidate=
	tab=$(printf '\t')
	while IFS=$tab read -r code jt jf k; do
		code=$(evaluate "$code") k=$(evaluate "$k")
		if [ -n "$candidate" ] && [ "$code" = "$ret" ] && [ "$k" = "$allow" ]; then
			echo "$arch allowed $candidate"
		fi
		candidate=
		if [ "$code" = "$jeq" ] && [ "$(evaluate "$jt")" = 0 ] && [ "$(evaluate "$jf")" = 1 ]; then
			candidate=$k
		fi
	done <"$tmp/elements"

	# Every __NR_ name of the target's headers, and its number; but ARM's
	# base and mask and MIPS's bases (__NR_Linux), which are not calls.
	printf '#include <sys/syscall.h>\n' | "$@" -E -dM - |
		sed -n 's/^#define __NR_\([A-Za-z0-9_]*\) .*/\1/p' | grep -v -e SYSCALL_BASE -e SYSCALL_MASK -e '^Linux' |
		sort -u >"$tmp/names"
	{
		printf '#include <sys/syscall.h>\n'
		sed 's/.*/@&@ __NR_&/' "$tmp/names"
	} | "$@" -E -P - | sed -n 's/^@\([A-Za-z0-9_]*\)@ */\1 /p' |
		while read -r name value; do
			v=$(evaluate "$value")
			[ "$v" = "?" ] || echo "$arch $name $v"
		done

	# The calls tests/programs.hpp lists for the program: the shared list
	# (calls = {...}) and the program's own additions (PROGRAM_calls.push_back).
	{
		printf '#include <sys/syscall.h>\n'
		grep -v -e "^#include" -e "^#pragma once" "$tests"
	} | "$@" -E -P - | awk -v arch="$arch" -v program="$(basename "$source" .cpp)" '
	    function names(line) {
	        while (match(line, /"[^"]*"/)) {
	            print arch " tested " substr(line, RSTART + 1, RLENGTH - 2)
	            line = substr(line, RSTART + RLENGTH)
	        }
	    }
	    /[^A-Za-z0-9_]calls = \{/ { shared = 1 }
	    shared { names($0); if (/;/) shared = 0 }
	    index($0, program "_calls.push_back(") { names($0) }'
}

set -f # the definitions and the compiler's arguments are single words
target=${archs%% *}
{
	calls "$target" "$@" -x c++
	for arch in $archs; do
		[ "$arch" = "$target" ] && continue
		t=$(triple "$arch")
		if [ -z "$t" ]; then
			echo "$arch fails CI checks $arch nowhere: it runs $(printf '%s\n' "$native" |
				awk 'NF { printf "%s%s", s, $1; s = " and " }') natively, and any other architecture" \
				"by a row of the same triple in .ci/cross's and .ci/confined's tables"
		elif ! command -v "$t-cpp" >/dev/null; then
			echo "$arch skip no preprocessor for $arch: $t-cpp is not installed" \
				"(tests/filter_calls.sh --packages names the packages)"
		else
			calls "$arch" "$t-cpp" -x c
		fi
	done
} >"$output"
