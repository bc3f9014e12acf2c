#!/bin/sh
# Installs the build into a temporary prefix and packs it with cpack, then
# checks that the installed and the packaged programs run on their examples
# and that every manual page is in place and renders.
#   installed_test.sh BUILD_DIR SOURCE_DIR
set -eu
build=$1 source=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
programs="cfexpand maxblock racewin"

check() { # check ROOT: ROOT/bin and ROOT/share/man/man1 hold everything
	for p in $programs; do
		"$1/bin/$p" <"$source/examples/$p.in" | cmp - "$source/examples/$p.out"
		test -f "$1/share/man/man1/$p.1"
		if command -v man >/dev/null; then
			man -l "$1/share/man/man1/$p.1" 2>&1 | grep -q "^NAME"
		fi
	done
}

cmake --install "$build" --prefix "$tmp/prefix" >/dev/null
check "$tmp/prefix"

(cd "$build" && cpack -G "TGZ;DEB" -B "$tmp/packages" >/dev/null)
mkdir "$tmp/tgz"
tar -xzf "$tmp"/packages/*.tar.gz -C "$tmp/tgz"
check "$tmp"/tgz/*
if command -v dpkg-deb >/dev/null; then
	dpkg-deb -x "$tmp"/packages/*.deb "$tmp/deb"
	check "$tmp/deb/usr"
fi
echo "installed and packaged programs and manual pages are complete"
