#!/bin/sh
# SPDX-License-Identifier: MIT
# Runs lintian on the .deb in PACKAGES: any error, warning or
# hardening tag fails, but for hardening-no-fortify-functions, which
# lintian reports as information where a compiler (clang, for one) found
# nothing to fortify. Without lintian the test is skipped (status 77).
#   lintian_test.sh PACKAGES
set -eu
packages=$1
if ! command -v lintian >/dev/null; then
	echo "skipped: lintian is not installed (apt-get install lintian)"
	exit 77
fi
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

set -- "$packages"/*.deb
[ -f "$1" ] || { echo "no .deb in $packages"; exit 1; }
# lintian exits 1 on errors alone, so the tags are judged here; 2 means
# lintian itself failed.
status=0
lintian -I --tag-display-limit 0 "$1" >"$tmp/tags" 2>&1 || status=$?
cat "$tmp/tags"
if [ "$status" -gt 1 ]; then
	echo "lintian failed with status $status"
	exit 1
fi
if grep -E '^[EW]: |hardening' "$tmp/tags" | grep -vq 'hardening-no-fortify-functions'; then
	echo "lintian: errors, warnings or hardening tags on $(basename "$1")"
	exit 1
fi
echo "lintian: $(basename "$1") has no error, warning or hardening tag (hardening-no-fortify-functions, information, aside)"
