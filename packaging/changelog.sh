#!/bin/sh
# SPDX-License-Identifier: MIT
# CHANGELOG.md at the top of the source, the record of changes that
# upstream ships (and Debian's dh_installchangelogs finds), is written from
# packaging/changelog, Debian's changelog of the same releases, which is the
# one to edit. Without an argument this checks that CHANGELOG.md is what
# --write would make of it, and shows the difference if not.
#   changelog.sh SOURCE_DIR [--write]
set -eu
source=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# Each entry becomes a heading with its version and date (and the package's
# name where it differs from the newest entry's), its items a list.
{
	cat <<'END'
# Changes

Newest first. This file is written from packaging/changelog by
`packaging/changelog.sh . --write`: edit that one, then run it.
END
	awk '
	/^[a-z0-9][a-z0-9.+-]* \([^)]+\) / {
		name = $1; version = $2; gsub(/[()]/, "", version)
		if (newest == "") newest = name
		items = ""; next
	}
	/^  \* / { items = items "- " substr($0, 5) "\n"; next }
	/^    / { items = items "  " substr($0, 5) "\n"; next }
	/^ -- .*  [A-Z][a-z][a-z], [0-9]+ [A-Z][a-z][a-z] [0-9]+ / {
		date = $0; sub(/^.*  [A-Z][a-z][a-z], /, "", date)
		split(date, f, " ")
		printf "\n## %s (%s %s %s)%s\n\n%s", version, f[1], f[2], f[3], (name == newest ? "" : ", as " name), items
		next
	}
	/^$/ { next }
	{ printf "packaging/changelog:%d: not a line of a Debian changelog entry: %s\n", NR, $0 > "/dev/stderr"; exit 1 }
	' "$source/packaging/changelog"
} >"$tmp/CHANGELOG.md"

if [ "${2:-}" = --write ]; then
	cp "$tmp/CHANGELOG.md" "$source/CHANGELOG.md"
	exit 0
fi
if ! diff -u "$source/CHANGELOG.md" "$tmp/CHANGELOG.md"; then
	echo "CHANGELOG.md differs from packaging/changelog: run packaging/changelog.sh SOURCE_DIR --write"
	exit 1
fi
echo "CHANGELOG.md agrees with packaging/changelog"
