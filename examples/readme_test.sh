#!/bin/sh
# SPDX-License-Identifier: MIT
# The README's examples are what the programs answer: each line of README
# indented four spaces and starting with "$ " is run with the built
# programs first in PATH, standard error with standard output, and what
# it writes must be the indented lines after it, up to the first line
# that is not indented (so an example cannot show an empty line).
#   readme_test.sh README BINDIR...
set -u
readme=$1
shift
path=
for dir; do
	path=$path$dir:
done
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failed=0 examples=0
check() {
	[ -n "$command" ] || return 0
	examples=$((examples + 1))
	PATH=$path$PATH sh -c "$command" >"$tmp/got" 2>&1
	if ! cmp -s "$tmp/got" "$tmp/want"; then
		printf '%s: $ %s: - in the README, + written:\n' "$readme" "$command"
		diff -u "$tmp/want" "$tmp/got" | tail -n +3
		failed=1
	fi
	command=
}
command=
while IFS= read -r line; do
	case $line in
	'    $ '*)
		check
		command=${line#    \$ }
		: >"$tmp/want"
		;;
	'    '*) [ -n "$command" ] && printf '%s\n' "${line#    }" >>"$tmp/want" ;;
	*) check ;;
	esac
done <"$readme"
check
[ "$examples" -gt 0 ] || { echo "$readme: no example found"; exit 1; }
[ "$failed" = 0 ] && echo "$readme: every example is what the programs write"
exit $failed
