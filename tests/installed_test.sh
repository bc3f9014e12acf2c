#!/bin/sh
# SPDX-License-Identifier: MIT
# Installs the build into a temporary prefix and packs it with cpack into
# PACKAGES (where the lintian check finds the .deb afterwards), then
# checks that the installed and the packaged programs run on their examples
# and tell the package's version, that every manual page (each program's,
# the shared one and the recipes') is in place, compressed and renders, that README.md
# is there and, outside the .deb alone, CHANGELOG.md and (if LICENSE is
# ON) LICENSE, in the .deb Debian's changelog and copyright file, and that
# the .deb has Debian's name, a versioned C library dependency and,
# cross-built too, the target's own packages as dependencies. Made under
# umask 077, the packages must
# still be readable by all, their members have the modes of umask 022 and
# one time stamp, and the programs no .comment section. Neither the install
# nor cpack may touch the build's install_manifest.txt, which lists what
# the user last installed from it: the install goes component by component
# (COMPONENTS, a ;-list, all but Debian's), as cpack does. DEB is ON when
# the build makes a .deb.
#   installed_test.sh BUILD_DIR SOURCE_DIR PACKAGES PACKAGE VERSION BINDIR MANDIR DEB LICENSE COMPONENTS PROGRAM...
# BINDIR and MANDIR are relative to the prefix, as CMake installs them.
set -eu
build=$1 source=$2 packages=$3 package=$4 version=$5 bindir=$6 mandir=$7 deb=$8 license=$9
components=$(echo "${10}" | tr ';' ' ')
shift 10
programs=$*
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() {
	echo "$*"
	exit 1
}
manifest() { cksum <"$build/install_manifest.txt" 2>/dev/null || echo none; }
users_manifest=$(manifest)

# members LISTING: the listing (tar -tv, dpkg-deb -c) has only the modes
# of umask 022 and one time stamp.
members() {
	awk '$1 != "drwxr-xr-x" && $1 != "-rwxr-xr-x" && $1 != "-rw-r--r--" { print "mode " $1 " of " $NF; bad = 1 }
	     { times[$4 " " $5] = 1 }
	     END { n = 0; for (t in times) n++; if (n != 1) { print n " time stamps"; bad = 1 }; exit bad }' "$1"
}

check() { # check ROOT [debian]: ROOT is a prefix that holds everything
	for p in $programs; do
		"$1/$bindir/$p" <"$source/examples/$p.in" >"$tmp/out" || fail "$p exited with status $?"
		cmp "$tmp/out" "$source/examples/$p.out"
		"$1/$bindir/$p" --version >"$tmp/out" || fail "$p --version exited with status $?"
		printf '%s (%s) %s\n' "$p" "$package" "$version" | cmp -s - "$tmp/out" ||
			fail "$p --version says '$(cat "$tmp/out")', not '$p ($package) $version'"
	done
	# Each program's page, and the one they share, named for the package.
	for page in $programs; do
		echo "man1/$page.1.gz"
	done >"$tmp/pages"
	printf 'man7/%s.7.gz\nman7/%s-scaling.7.gz\n' "$package" "$package" >>"$tmp/pages"
	command -v man >/dev/null || echo "skipped: whether the installed pages render: man is not installed"
	while read -r page; do
		gzip -t "$1/$mandir/$page"
		if command -v man >/dev/null; then
			man -l "$1/$mandir/$page" 2>&1 | grep -q "^NAME" || fail "$1/$mandir/$page does not render"
		fi
	done <"$tmp/pages"
	doc=$1/share/doc/$package
	cmp "$doc/README.md" "$source/README.md"
	if [ "${2:-}" = debian ]; then
		test -f "$doc/copyright" || fail "no copyright file in $doc"
		gzip -t "$doc/changelog.gz"
		if [ -e "$doc/LICENSE" ] || [ -e "$doc/CHANGELOG.md" ]; then
			fail "LICENSE or CHANGELOG.md beside Debian's copyright file and changelog, in $doc"
		fi
		return
	fi
	if [ -e "$doc/copyright" ] || [ -e "$doc/changelog.gz" ]; then
		fail "Debian's changelog or copyright file outside the .deb, in $doc"
	fi
	cmp "$doc/CHANGELOG.md" "$source/CHANGELOG.md"
	if [ "$license" = ON ]; then
		cmp "$doc/LICENSE" "$source/LICENSE"
	elif [ -e "$doc/LICENSE" ]; then
		fail "LICENSE installed, with FILTERS_INSTALL_LICENSE off"
	fi
}

for component in $components; do
	cmake --install "$build" --prefix "$tmp/prefix" --component "$component" >/dev/null
done
check "$tmp/prefix"

generators=TGZ
[ "$deb" = ON ] && generators="TGZ;DEB"
rm -rf "$packages"
(cd "$build" && umask 077 && cpack -G "$generators" -B "$packages" >/dev/null)
for p in "$packages"/*.tar.gz "$packages"/*.deb; do
	[ -e "$p" ] || continue
	[ "$(stat -c %a "$p")" = 644 ] || fail "$(basename "$p") made under umask 077 has mode $(stat -c %a "$p")"
done
set -- "$packages/$package-$version"-*.tar.gz
test -f "$1" || fail "no $package-$version-ARCH.tar.gz among: $(ls "$packages")"
tar -tvzf "$1" >"$tmp/listing"
members "$tmp/listing" || fail "in $(basename "$1"): above"
mkdir "$tmp/tgz"
tar -xzf "$1" -C "$tmp/tgz"
check "$tmp"/tgz/*

[ "$(manifest)" = "$users_manifest" ] || fail "cmake --install or cpack rewrote $build/install_manifest.txt"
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
depends=$(dpkg-deb -f "$deb" Depends)
echo "$depends" | grep -Eq '(^|, )libc6 \(>= [0-9.]+\)' ||
	fail "the .deb does not depend on a version of libc6: $depends"
# A cross build depends on what a native one would: $arch's own packages,
# not a cross toolchain's copies (NAME-$arch-cross) nor NAME:$arch.
if echo "$depends" | tr ',' '\n' | grep -Eq -e "-$arch-cross( |\$)" -e "^ *[^ ]+:$arch( |\$)"; then
	fail "the .deb depends on a cross toolchain's packages, not on $arch's own: $depends"
fi
dpkg-deb -c "$deb" >"$tmp/listing"
members "$tmp/listing" || fail "in $(basename "$deb"): above"
dpkg-deb -x "$deb" "$tmp/deb"
check "$tmp/deb/usr" debian
if command -v readelf >/dev/null; then
	for p in $programs; do
		! readelf -S -W "$tmp/deb/usr/$bindir/$p" | grep -q ' \.comment ' ||
			fail "$p in the .deb keeps its .comment section"
	done
fi
echo "installed and packaged programs, manual pages and documents are complete"
