#!/bin/sh
# SPDX-License-Identifier: MIT
# Installs the build into a temporary prefix and packs it with cpack into
# PACKAGES (where the lintian check finds the .deb afterwards), then
# checks that the installed and the packaged programs run on their examples
# and tell the package's version, that every manual page is in place,
# compressed and renders, that LICENSE and README.md are there and, in the
# .deb alone, Debian's changelog and copyright file, and that the .deb has
# Debian's name and a versioned C library dependency. DEB is ON when the
# build makes a .deb.
#   installed_test.sh BUILD_DIR SOURCE_DIR PACKAGES PACKAGE VERSION BINDIR MANDIR DEB PROGRAM...
# BINDIR and MANDIR are relative to the prefix, as CMake installs them.
set -eu
build=$1 source=$2 packages=$3 package=$4 version=$5 bindir=$6 mandir=$7 deb=$8
shift 8
programs=$*
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() {
	echo "$*"
	exit 1
}

check() { # check ROOT [debian]: ROOT is a prefix that holds everything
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
	doc=$1/share/doc/$package
	cmp "$doc/LICENSE" "$source/LICENSE"
	cmp "$doc/README.md" "$source/README.md"
	if [ "${2:-}" = debian ]; then
		test -f "$doc/copyright" || fail "no copyright file in $doc"
		gzip -t "$doc/changelog.gz"
	elif [ -e "$doc/copyright" ] || [ -e "$doc/changelog.gz" ]; then
		fail "Debian's changelog or copyright file outside the .deb, in $doc"
	fi
}

cmake --install "$build" --prefix "$tmp/prefix" >/dev/null
check "$tmp/prefix"

generators=TGZ
[ "$deb" = ON ] && generators="TGZ;DEB"
rm -rf "$packages"
(cd "$build" && cpack -G "$generators" -B "$packages" >/dev/null)
set -- "$packages/$package-$version"-*.tar.gz
test -f "$1" || fail "no $package-$version-ARCH.tar.gz among: $(ls "$packages")"
mkdir "$tmp/tgz"
tar -xzf "$1" -C "$tmp/tgz"
check "$tmp"/tgz/*

if [ "$deb" != ON ]; then
	echo "installed program and .tar.gz complete; no .deb checked: the build makes none (FILTERS_DEB is $deb)"
	exit 0
fi
# The architecture the programs are built for, ARCH in the environment
# (the build machine's in a native build).
arch=${ARCH:-$(dpkg --print-architecture)}
deb=$packages/${package}_${version}_$arch.deb
test -f "$deb" || fail "no $(basename "$deb") among: $(ls "$packages")"
test "$(dpkg-deb -f "$deb" Architecture)" = "$arch" ||
	fail "the .deb says Architecture: $(dpkg-deb -f "$deb" Architecture), not $arch"
dpkg-deb -f "$deb" Depends | grep -Eq '(^|, )libc6 \(>= [0-9.]+\)' ||
	fail "the .deb does not depend on a version of libc6: $(dpkg-deb -f "$deb" Depends)"
dpkg-deb -x "$deb" "$tmp/deb"
check "$tmp/deb/usr" debian
echo "installed and packaged programs, manual pages and documents are complete"
