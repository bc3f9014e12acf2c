# SPDX-License-Identifier: MIT
# shellcheck shell=bash
# What the scripts that run in a Debian system of their own share, sourced
# by each (bash):
#   make_system SUITE ROOT [DEBOOTSTRAP OPTION...]
#     makes ROOT a minimal Debian SUITE with debootstrap, unless it holds a
#     finished one already; the mirror is the first one in this machine's
#     apt sources, or MIRROR if set. Nothing is installed on the machine.
#   enter_system ROOT
#     mounts /proc, /dev and /dev/pts in ROOT until the script ends (or
#     leave_system); a mount added to system_mounts is undone with them.
#   inside COMMAND...
#     COMMAND in ROOT as root, in a clean environment.

mirror() {
	local f
	for f in /etc/apt/sources.list.d/*.sources /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
		[[ -f $f ]] || continue
		case $f in
		*.sources) sed -n 's/^URIs:[[:space:]]*//p' "$f" | tr ' ' '\n' ;;
		*) sed -n 's/^deb[[:space:]]\+\(\[[^]]*\][[:space:]]\+\)\{0,1\}\([^[:space:]]\+\).*/\2/p' "$f" ;;
		esac
	done | { grep -v -e '-security' -e '^$' || true; } | sed -n 1p
}

make_system() {
	local suite=$1 root=$2 mirror
	shift 2
	if grep -q " $(realpath -m "$root")/" /proc/mounts; then
		echo "$0: $root still has file systems mounted; unmount them first" >&2
		exit 1
	fi
	# debootstrap removes ROOT/debootstrap when it has finished.
	[[ -x $root/usr/bin/apt-get && ! -e $root/debootstrap ]] && return
	mirror=${MIRROR:-$(mirror)}
	[[ -n $mirror ]] || { echo "$0: no Debian mirror in /etc/apt/sources*" >&2; exit 1; }
	rm -rf --one-file-system "$root"
	mkdir -p "$root"
	echo "debootstrap --variant=minbase${*:+ $*} $suite $root $mirror"
	debootstrap --variant=minbase "$@" "$suite" "$root" "$mirror" >"$root.debootstrap.log" 2>&1 ||
		{ tail -n 20 "$root.debootstrap.log"; exit 1; }
	# The system is made for test runs: dpkg need not sync every file.
	echo force-unsafe-io >"$root/etc/dpkg/dpkg.cfg.d/unsafe-io"
}

system_root=
system_mounts=()
leave_system() {
	local i
	for ((i = ${#system_mounts[@]} - 1; i >= 0; i--)); do
		umount "${system_mounts[i]}" || umount -l "${system_mounts[i]}"
	done
	system_mounts=()
}
enter_system() {
	system_root=$1
	trap leave_system EXIT
	mount -t proc proc "$1/proc" && system_mounts+=("$1/proc")
	mount --bind /dev "$1/dev" && system_mounts+=("$1/dev")
	mount --bind /dev/pts "$1/dev/pts" && system_mounts+=("$1/dev/pts")
	cp /etc/resolv.conf "$1/etc/resolv.conf"
}

inside() {
	chroot "$system_root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LC_ALL=C.UTF-8 \
		${CMAKE_BUILD_PARALLEL_LEVEL:+CMAKE_BUILD_PARALLEL_LEVEL=$CMAKE_BUILD_PARALLEL_LEVEL} "$@"
}
