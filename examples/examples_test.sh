#!/bin/sh
# SPDX-License-Identifier: MIT
# A document's examples are what the programs answer: each command is run
# by sh with the built programs first in PATH, standard input from
# /dev/null, standard error with standard output, in a folder of its own
# that the document's later commands share (so one may write a file that
# the next reads). What it writes must be the lines shown after it, and its
# status 0: an example that fails shows its status ('; echo "status $?"').
# Where the examples stand:
# - README.md: each line indented four spaces and starting with "$ ", then
#   the indented lines after it, up to the first line that is not indented
#   (so an example there cannot show an empty line); other indented blocks
#   are not examples.
# - a manual page, NAME.SECTION: its EXAMPLES section, in .nf/.fi (or
#   .EX/.EE) blocks of lines "$ COMMAND", each followed by what it writes,
#   empty lines included. \-, \(aq, \(dq, \(ga, \(ha, \(ti, \e and \& are
#   read as they print. Anything else fails rather than go unrun: no such
#   section or no example in it, a request or another escape in a block,
#   a raw - ' ` ^ or ~ (groff prints them as other characters, so the
#   command copied from the page would differ), lines in a block before
#   its first command, or a "$ " line outside a block.
#   examples_test.sh DOCUMENT BINDIR...
set -u
doc=$1
shift
path=
for dir; do
	path=$path$(cd "$dir" && pwd):
done
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir "$tmp/work"
failed=0 examples=0 n=0 command='' at='' broken=0 seen=0

# error MESSAGE: the document's line n cannot be read as an example; the
# example it belongs to is not run.
error() {
	printf '%s:%s: %s\n' "$doc" "$n" "$1"
	failed=1 broken=1
}

# begin COMMAND: runs the example before, if any, and starts one.
begin() {
	check
	command=$1 at=$n broken=0
	: >"$tmp/want"
}

# shown LINE: a line the current command writes.
shown() {
	if [ -n "$command" ]; then
		printf '%s\n' "$1" >>"$tmp/want"
	elif [ "$broken" = 0 ]; then
		error "output shown before any command"
	fi
}

check() {
	if [ -n "$command" ] && [ "$broken" = 0 ]; then
		examples=$((examples + 1))
		(cd "$tmp/work" && PATH=$path$PATH exec sh -c "$command") </dev/null >"$tmp/got" 2>&1
		status=$?
		if ! cmp -s "$tmp/got" "$tmp/want"; then
			printf '%s:%s: $ %s: - in %s, + written:\n' "$doc" "$at" "$command" "$doc"
			diff -u "$tmp/want" "$tmp/got" | tail -n +3
			failed=1
		fi
		if [ "$status" != 0 ]; then
			printf '%s:%s: $ %s: status %s, which the example does not show\n' "$doc" "$at" "$command" "$status"
			failed=1
		fi
	fi
	command=
}

readme() {
	while IFS= read -r line; do
		n=$((n + 1))
		case $line in
		'    $ '*) begin "${line#    \$ }" ;;
		'    '*) [ -n "$command" ] && shown "${line#    }" ;;
		*) check ;;
		esac
	done <"$doc"
	check
}

# unescape TEXT: TEXT as the page prints it; fails on what it cannot read.
unescape() {
	printf '%s\n' "$1" | sed -n -e 's/\\(aq/\x01/g; s/\\(ga/\x02/g; s/\\(ha/\x03/g; s/\\(ti/\x04/g' \
		-e 's/\\-/\x05/g; s/\\e/\x06/g; s/\\(dq/"/g; s/\\&//g' -e '/[-'\''`^~\\]/q1' \
		-e 's/\x01/'\''/g; s/\x02/`/g; s/\x03/^/g; s/\x04/~/g; s/\x05/-/g; s/\x06/\\/g; p'
}

# text LINE: sets t to LINE as printed, or fails with an error.
text() {
	t=$(unescape "$1") && return
	error "not read as printed (write \\- for -, \\(aq for ', \\e for a backslash): $1"
	return 1
}

page() {
	section='' block=''
	while IFS= read -r line; do
		n=$((n + 1))
		case $line in
		'.SH '*)
			[ -z "$block" ] || error "the section ends inside .$block"
			check
			section=${line#.SH } block=''
			section=${section#\"}
			section=${section%\"}
			[ "$section" = EXAMPLES ] && seen=1
			continue
			;;
		esac
		[ "$section" = EXAMPLES ] || continue
		if [ -z "$block" ]; then
			case $line in
			.nf | .EX) block=${line#.} ;;
			'$ '* | '\$ '* | '\&$ '*) error "a command outside .nf and .fi: $line" ;;
			esac
			continue
		fi
		case $line in
		.fi | .EE)
			check
			block=
			;;
		[.\']*) error "a request in an example: $line" ;;
		'$ '*)
			check
			text "${line#\$ }" && begin "$t"
			;;
		*) text "$line" && shown "$t" ;;
		esac
	done <"$doc"
	[ -z "$block" ] || error "the page ends inside .$block"
	check
	[ "$seen" = 1 ] || { n=0 && error "no EXAMPLES section"; }
}

case $doc in
*.md) readme ;;
*.[1-9]) page ;;
*)
	echo "$doc: neither a README (.md) nor a manual page (.1 to .9)"
	exit 1
	;;
esac
[ "$examples" -gt 0 ] || [ "$failed" = 1 ] || { n=0 && error "no example found"; }
[ "$failed" = 0 ] && echo "$doc: every example ($examples) is what the programs write"
exit $failed
