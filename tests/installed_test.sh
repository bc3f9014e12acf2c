#!/bin/sh
# SPDX-License-Identifier: MIT
# Installs the build into a temporary prefix and packs it with cpack, then
# checks that the installed and the packaged programs run on their examples
# and tell the package's version, that every manual page is in place,
# compressed and renders, that the changelog and copyright file are there,
# and that the packages have Debian's names and a versioned C library
# dependency.
#   installed_test.sh BUILD_DIR SOURCE_DIR PACKAGE VERSION BINDIR MANDIR PROGRAM...
# BINDIR and MANDIR are relative to the prefix, as CMake installs them.
set -eu
build=$1 source=$2 package=$3 version=$4 bindir=$5 mandir=$6
shift 6
programs=$*
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() {
	echo "$*"
	exit 1
}

check() { # check ROOT: ROOT is a prefix that holds everything
	for p in $programs; do
		"$1/$bindir/$p" <"$source/examples/$p.in" >"$tmp/out" || fail "$p exited with status $?"
		cmp "$tmp/out" "$source/examples/$p.out"
		"$1/$bindir/$p" --version >"$tmp/out" || fail "$p --version exited with status $?"
		printf '%s (%s) %s\n' "$p" "$package" "$version" | cmp -s - "$tmp/out" ||
			fail "$p --version says '$(cat "$tmp/out")', not '$p ($package) $version'"
		page=$1/$mandir/man1/$p.1.gz
		gzip -t "$page"
		if command -v man >/dev/null; then
			man -l "$page" 2>&1 | grep -q "^NAME" || fail "$page does not render"
		fi
	done
	test -f "$1/share/doc/$package/copyright"
	gzip -t "$1/share/doc/$package/changelog.gz"
}

cmake --install "$build" --prefix "$tmp/prefix" >/dev/null
check "$tmp/prefix"

(cd "$build" && cpack -G "TGZ;DEB" -B "$tmp/packages" >/dev/null)
set -- "$tmp/packages/$package-$version"-*.tar.gz
test -f "$1" || fail "no $package-$version-ARCH.tar.gz among: $(ls "$tmp/packages")"
mkdir "$tmp/tgz"
tar -xzf "$1" -C "$tmp/tgz"
check "$tmp"/tgz/*

if command -v dpkg-deb >/dev/null; then
	deb=$tmp/packages/${package}_${version}_$(dpkg --print-architecture).deb
	test -f "$deb" || fail "no $(basename "$deb") among: $(ls "$tmp/packages")"
	dpkg-deb -f "$deb" Depends | grep -Eq '(^|, )libc6 \(>= [0-9.]+\)' ||
		fail "the .deb does not depend on a version of libc6: $(dpkg-deb -f "$deb" Depends)"
	dpkg-deb -x "$deb" "$tmp/deb"
	check "$tmp/deb/usr"
fi
echo "installed and packaged programs, manual pages and documents are complete"
