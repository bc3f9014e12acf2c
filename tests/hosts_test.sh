#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The recipes for several hosts in casefilters-scaling(7), read by
# tests/hosts.sh and run as written (the set and ssh= lines, then each
# `parallel --slf` line) on three hosts made here, which have the built
# package's programs as installed. Each recipe at 1, 2 and 3 hosts gives
# one program's bytes and status 0; so does each streaming recipe at 3
# hosts when one host's sshd and its sessions are killed mid-run, when
# its link goes down mid-run, when it never answers from the start, and
# when its name is mistyped; after each, the streaming recipe's ssh log
# names that host, as the look at the hosts names the mistyped one. A faulty case in one chunk, or in
# one host's file, gives a status other than 0, the program's diagnostic,
# and every answer before it. Each recipe with its output on a full tmpfs
# (this machine's folder, in a private mount namespace; for the answers
# left on the hosts, host 2's folder in its own), and each with GNU
# parallel's temporary folder on one, gives a status other than 0 and a
# line that says why.
#   hosts_test.sh SOURCE_DIR WORK_DIR PACKAGES
# PACKAGES is where installed_and_packaged left the .deb (or, without
# one, the .tar.gz). The one change made to a recipe is its --block, 1M
# for inputs of a few MB that span several blocks at 3 hosts. Needs
# root and a system that runs commands in network namespaces (not a
# chroot); skips elsewhere, and without one of the tools it names below.
set -euo pipefail
(($# == 3)) || { echo "usage: $0 SOURCE_DIR WORK_DIR PACKAGES" >&2; exit 2; }
source=$1 work=$2 packages=$3
skip() {
	echo "skipped: $*"
	exit 77
}
((EUID == 0)) || skip "makes its hosts as network namespaces, which needs root"
for tool in parallel ssh ssh-keygen /usr/sbin/sshd ip taskset timeout unshare nsenter; do
	command -v "$tool" >/dev/null || skip "$tool is not installed"
done
# shellcheck source=tests/hosts.sh
. "$source/tests/hosts.sh"
hosts_possible || skip "$hosts_error"
SECONDS=0
fail() {
	echo "FAIL: $*"
	exit 1
}

# The programs as a host has them: the package, unpacked.
rm -rf "$work" && mkdir -p "$work/package"
deb=$(find "$packages" -maxdepth 1 -name '*.deb' | sed -n 1p)
if [[ -n $deb ]]; then
	dpkg-deb -x "$deb" "$work/package"
	bin=$work/package/usr/bin
else
	tarball=$(find "$packages" -maxdepth 1 -name '*.tar.gz' | sed -n 1p)
	[[ -n $tarball ]] || fail "no package in $packages"
	tar -xzf "$tarball" -C "$work/package"
	bin=$(echo "$work"/package/*/bin)
fi

page_recipes "$source/casefilters-scaling.7" || fail "$hosts_error"
preamble=$hosts_preamble streams=("${hosts_streams[@]}") beside=("${hosts_beside[@]}") back=("${hosts_back[@]}")
checks=("${hosts_checks[@]}")
trap remove_hosts EXIT
trap 'exit 1' INT TERM
make_hosts "$work/hosts" "$bin" 3

# inputs: a few MB of each program's valid cases, one a line
n_cases=200000
awk -v n=$n_cases 'BEGIN { srand(1); for (i = 0; i < n; i++) printf "%d %d\n", int(rand() * 4294967296), 1 + int(rand() * 4294967295) }' >"$work/cfexpand.in"
awk -v n=$((2 * n_cases)) 'BEGIN { srand(2); for (i = 0; i < n; i++) printf "%d\n", int(rand() * 4294967296) }' >"$work/racewin.in"
# faulty: the same with one bad case after line n_cases/4
for p in cfexpand racewin; do
	bad=x
	[[ $p == racewin ]] || bad="7 x"
	{ sed -n "1,$((n_cases / 4))p" "$work/$p.in"; echo "$bad"; sed -n "$((n_cases / 4 + 1)),\$p" "$work/$p.in"; } >"$work/$p.bad"
done

# run RECIPE: the recipe in $work/run, as the page gives it but for the
# block size, with an sshlogin file of the hosts in $names (by default h1
# to h$hosts), a job each; its standard output in $work/out, its standard
# error in $work/err, its status in $work/status. With full=output the
# folder, and with full=tmp GNU parallel's temporary folder, is a tmpfs
# filled to the last byte, in a mount namespace of the run's own.
run() {
	local recipe=${1//--block +([^ ])/--block 1M} i s=0
	for i in ${names:-$(seq -f h%.0f "$hosts")}; do echo "1/$i"; done >"$work/run/sshlogins"
	# shellcheck disable=SC2016 # the inner shell expands them
	(cd "$work/run" && the_client timeout 120 unshare -m --propagation private bash -c '
		set -e
		if [ -n "$1" ]; then
			cp -a "$PWD" "$PWD.made" && mkdir "$PWD.tmp"
			mount -t tmpfs -o size=64m tmpfs "$PWD" && mount -t tmpfs -o size=64m tmpfs "$PWD.tmp"
			cd "$PWD" && cp -a "$PWD.made/." . && rm -rf "$PWD.made"
			export TMPDIR=$PWD.tmp fill=$PWD
			[ "$1" = output ] || fill=$TMPDIR
			dd if=/dev/zero of="$fill/fill" bs=64k 2>/dev/null || :
		fi
		exec bash -c "$2"' sh "${full:-}" "$preamble; $recipe") >"$work/out" 2>"$work/err" || s=$?
	echo $s >"$work/status"
}
# stream RECIPE INPUT: the streaming recipe reading INPUT
stream() {
	local in
	in=${1##* < } in=${in%% *}
	rm -rf "$work/run" && mkdir "$work/run" && ln -s "$2" "$work/run/$in"
	run "$1"
}
# what came of the last run: $status, and $result, the file it wrote (its
# standard output if it has none)
outcome() {
	status=$(cat "$work/status")
	result=$work/out
	[[ $1 != *" > "* ]] || result=$work/run/${1##* > }
}
shopt -s extglob
hosts=3
one() { "$bin/$1" <"$2" >"$3" 2>"$4" || true; }
for p in cfexpand racewin; do
	one $p "$work/$p.in" "$work/$p.out" "$work/$p.out.err"
	[[ ! -s $work/$p.out.err ]] || fail "$p on the valid input: $(cat "$work/$p.out.err")"
	one $p "$work/$p.bad" "$work/$p.bad.out" "$work/$p.bad.err"
done

exact() { # exact WHAT EXPECTED: the output is EXPECTED's bytes, status 0
	cmp -s "$2" "$result" || fail "$1: the output differs from one program's ($(cmp "$2" "$result" 2>&1 | sed -n 1p))"
	((status == 0)) || fail "$1: status $status; $(head -c 500 "$work/err")"
	[[ ! -s $work/err ]] || fail "$1: standard error: $(head -c 500 "$work/err")"
}
# faulty WHAT PROGRAM PREFIX: status not 0; the output begins with PREFIX's
# bytes; standard error holds PROGRAM's diagnostic on the faulty input
# and nothing else (its line, counted from its chunk, is not compared)
faulty() {
	((status != 0)) || fail "$1: status 0 at a faulty case"
	cmp -s "$3" <(head -c "$(stat -c %s "$3")" "$result") || fail "$1: not every answer before the fault is there"
	sed 's/ line [0-9]*:/ line L:/' "$work/$2.bad.err" | cmp -s - <(sed 's/ line [0-9]*:/ line L:/' "$work/err") ||
		fail "$1: standard error is '$(head -c 500 "$work/err")', not '$(cat "$work/$2.bad.err")' at some line"
}

# sshlog RECIPE: the file into which the streaming recipe's ssh writes
# (-E FILE), in the run's folder
sshlog() {
	local l=${1#*-E }
	echo "$work/run/${l%%[ \"]*}"
}
# Streaming, at 1, 2 and 3 hosts, then a faulty case.
for hosts in 1 2 3; do
	for r in "${streams[@]}"; do
		p=$(program "$r")
		stream "$r" "$work/$p.in" && outcome "$r"
		exact "$p streamed to $hosts hosts" "$work/$p.out"
		[[ ! -s $(sshlog "$r") ]] || fail "$p streamed to $hosts hosts: the ssh log names a failure: $(cat "$(sshlog "$r")")"
	done
done
for r in "${streams[@]}"; do
	p=$(program "$r")
	stream "$r" "$work/$p.bad" && outcome "$r"
	faulty "$p streamed to 3 hosts, a faulty case" "$p" "$work/$p.bad.out"
done

# The faults, each on host 2 of 3 with each streaming recipe. Mid-run is
# when host 2 holds a session, a job under way; the run must not have
# ended by then.
busy() {
	local tries=0
	until (($(host_processes 2 | wc -l) > 1)); do
		((++tries < 500)) || fail "host h2 never had a session"
		sleep 0.01
	done
}
for fault in "sshd and sessions killed mid-run" "link down mid-run" "down from the start"; do
	for r in "${streams[@]}"; do
		p=$(program "$r")
		[[ $fault != "down from the start" ]] || link_down 2
		stream "$r" "$work/$p.in" &
		case $fault in
		*killed*) busy && kill_host 2 ;;
		"link down"*) busy && link_down 2 ;;
		esac
		wait $!
		outcome "$r"
		exact "$p streamed to 3 hosts, h2 $fault" "$work/$p.out"
		grep -q -e "$hosts_prefix\.2\b" -e '\bh2\b' "$(sshlog "$r")" 2>/dev/null ||
			fail "$p streamed to 3 hosts, h2 $fault: the ssh log does not name h2: $(cat "$(sshlog "$r")" 2>&1)"
		revive 2
	done
done

# Data on the hosts: host i holds files 1 and 2 of each program's cases,
# named as the recipe's loop finds them (cases/*.pairs: cases/1.pairs and
# cases/2.pairs), each a slice of the valid input; with "faulty", host 2's
# file 2 has the bad case in its middle.
place() { # place PATTERN PROGRAM [faulty]
	local dir=${1%/*} ext=${1##*\*} i j f k=0
	for ((i = 1; i <= 3; i++)); do
		rm -rf "$work/hosts/h$i/root/$dir" && mkdir -p "$work/hosts/h$i/root/$dir"
		for j in 1 2; do
			f=$work/hosts/h$i/root/$dir/$j$ext
			# shellcheck disable=SC2053 # the right side is the recipe's pattern
			[[ ${f##*/} == ${1##*/} ]] || fail "cannot name a file that $1 finds"
			sed -n "$((k * 20000 + 1)),$((k * 20000 + 20000))p" "$work/$2.in" >"$f"
			if [[ ${3:-} == faulty && $i == 2 && $j == 2 ]]; then
				sed -i "10000a $(sed -n "$((n_cases / 4 + 1))p" "$work/$2.bad")" "$f"
			fi
			one "$2" "$f" "$f.expected" "$f.diagnostic"
			k=$((k + 1))
		done
	done
}
# inputs PATTERN I: host i's files, in the order its shell finds them
inputs() { (cd "$work/hosts/h$2/root" && LC_ALL=C compgen -G "$1" | LC_ALL=C sort); }

# answered_beside RECIPE WHAT: every file of hosts h1 to h$hosts has one
# file beside it, named after it, with one program's answers (up to the
# fault, in a faulty one); the other hosts none. Those files are then
# removed.
answered_beside() {
	local pat i f new
	pat=$(pattern "$1")
	for ((i = 1; i <= 3; i++)); do
		for f in $(inputs "$pat" "$i"); do
			new=$(cd "$work/hosts/h$i/root" && compgen -G "${f%.*}.*" |
				grep -v -x -F -e "$f" -e "$f.expected" -e "$f.diagnostic") || true
			if ((i > hosts)); then
				[[ -z $new ]] || fail "$2: h$i, not in the sshlogin file, has $new"
				continue
			fi
			[[ -n $new && $new != *$'\n'* ]] || fail "$2: h$i has not one answer file beside $f: '$new'"
			cmp -s "$work/hosts/h$i/root/$f.expected" "$work/hosts/h$i/root/$new" ||
				fail "$2: h$i:$new is not one program's answers to $f"
			rm "$work/hosts/h$i/root/$new"
		done
	done
}
# expected_back PATTERN: one program's answers to the files of h1 to
# h$hosts, host by host, up to the first faulty one
expected_back() {
	local i f
	for ((i = 1; i <= hosts; i++)); do
		for f in $(inputs "$1" "$i"); do
			cat "$work/hosts/h$i/root/$f.expected"
			[[ ! -s $work/hosts/h$i/root/$f.diagnostic ]] || break
		done
	done
}
# diagnosed WHAT FILE: standard error has FILE's diagnostic, and then
# FILE's name
diagnosed() {
	local d
	d=$(cat "$work/hosts/h2/root/$2.diagnostic")
	grep -q -F -e "$d" "$work/err" || fail "$1: no '$d' on standard error: $(head -c 500 "$work/err")"
	sed -n "/${d//\//\\/}/,\$p" "$work/err" | grep -q -F -e "$2" || fail "$1: $2 not named after its diagnostic"
}

for r in "${beside[@]}" "${back[@]}"; do
	p=$(program "$r") pat=$(pattern "$r")
	place "$pat" "$p"
	for hosts in 1 2 3; do
		rm -rf "$work/run" && mkdir "$work/run"
		run "$r" && outcome "$r"
		what="$p on the data of $hosts hosts"
		if [[ " ${back[*]} " == *" $r "* ]]; then
			exact "$what" <(expected_back "$pat")
		else
			if ((status != 0)) || [[ -s $work/err ]]; then
				fail "$what: status $status, $(head -c 500 "$work/err")"
			fi
			answered_beside "$r" "$what"
		fi
	done
	# one faulty file, on h2
	place "$pat" "$p" faulty
	rm -rf "$work/run" && mkdir "$work/run"
	run "$r" && outcome "$r"
	what="$p on the data of 3 hosts, a faulty file"
	((status != 0)) || fail "$what: status 0"
	faulty_file=$(inputs "$pat" 2 | sed -n 2p)
	diagnosed "$what" "$faulty_file"
	if [[ " ${back[*]} " == *" $r "* ]]; then
		expected_back "$pat" >"$work/expected"
		cmp -s "$work/expected" <(head -c "$(stat -c %s "$work/expected")" "$result") ||
			fail "$what: not every answer before the fault is there"
	else
		# every file answered, the faulty one up to its fault
		answered_beside "$r" "$what"
	fi
done
# The look at the hosts: each host's line, and status 0.
hosts=3
for r in "${checks[@]}"; do
	rm -rf "$work/run" && mkdir "$work/run"
	run "$r" && outcome "$r"
	for i in 1 2 3; do printf 'h%s\t%s\n' "$i" "$(PATH=$bin:$PATH bash -c "${r##*--tag }")"; done >"$work/expected"
	sort "$result" | cmp -s "$work/expected" - || fail "the look at 3 hosts wrote '$(head -c 500 "$result")'"
	if ((status != 0)) || [[ -s $work/err ]]; then
		fail "the look at 3 hosts: status $status; $(head -c 500 "$work/err")"
	fi
done

# A mistyped host, hx2 for h2: the streamed answers are exact and the ssh
# log names it; the look at the hosts names it and fails.
names="h1 hx2 h3"
for r in "${streams[@]}"; do
	p=$(program "$r")
	stream "$r" "$work/$p.in" && outcome "$r"
	exact "$p streamed to h1, hx2 and h3" "$work/$p.out"
	grep -q -w hx2 "$(sshlog "$r")" 2>/dev/null ||
		fail "$p streamed to h1, hx2 and h3: the ssh log does not name hx2: $(cat "$(sshlog "$r")" 2>&1)"
done
for r in "${checks[@]}"; do
	rm -rf "$work/run" && mkdir "$work/run"
	run "$r" && outcome "$r"
	((status == 1)) || fail "the look at h1, hx2 and h3: status $status"
	cat "$result" "$work/err" | grep -q -w hx2 ||
		fail "the look at h1, hx2 and h3: status $status, and hx2 not named: $(cat "$result" "$work/err" | head -c 500)"
done
names=

# Full disks: each recipe with its output on a full tmpfs, and with GNU
# parallel's temporary folder on one, ends with a status other than 0 and
# the line that says why. The answers left on the hosts are written on
# host 2's full folder, mounted in its sshd's mount namespace.
host_full() { # host_full DIR: host 2's DIR on a full tmpfs, holding what it held
	# shellcheck disable=SC2016 # the inner shell expands them
	nsenter -t "${hosts_sshd[2]}" -m sh -c 'cp -a "$1" "$1.made" && mount -t tmpfs -o size=64m tmpfs "$1" &&
		cp -a "$1.made/." "$1" && rm -rf "$1.made" && { dd if=/dev/zero of="$1/fill" bs=64k 2>/dev/null || :; }' sh "/root/$1"
}
said() { # said WHAT WHERE PATTERN: status not 0, and PATTERN on standard error
	((status != 0)) || fail "$1 with its $2 on a full disk: status 0"
	grep -q -e "$3" "$work/err" ||
		fail "$1 with its $2 on a full disk: status $status; standard error: $(head -c 500 "$work/err")"
}
for r in "${streams[@]}" "${back[@]}" "${beside[@]}" "${checks[@]}"; do
	p=$(program "$r") pat=$(pattern "$r")
	[[ -z $pat ]] || place "$pat" "$p"
	what="$p, ${r:0:60}..."
	for full in output tmp; do
		rm -rf "$work/run" "$work/run.tmp" && mkdir "$work/run"
		if [[ $full == output && " ${beside[*]} " == *" $r "* ]]; then
			host_full "${pat%/*}"
			full='' run "$r" && outcome "$r"
			nsenter -t "${hosts_sshd[2]}" -m umount "/root/${pat%/*}"
			said "$what" "answers on h2" 'cfexpand: write error: No space left on device$'
			continue
		fi
		[[ $full == tmp || " ${checks[*]} " != *" $r "* ]] || continue
		if [[ " ${streams[*]} " == *" $r "* ]]; then stream "$r" "$work/$p.in"; else run "$r"; fi
		outcome "$r"
		if [[ $full == output ]]; then
			said "$what" output ': No space left on device$'
		else
			said "$what" "temporary folder" '^parallel: Error: Output is incomplete\.$'
		fi
	done
done
full=
echo "hosts: every recipe exact at 1, 2 and 3 hosts and through each fault, and failing on a full disk, in $SECONDS s"
