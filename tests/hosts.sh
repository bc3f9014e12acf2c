# SPDX-License-Identifier: MIT
# shellcheck shell=bash
# shellcheck disable=SC2034 # the hosts_ variables are read by the scripts that source this
# Hosts for GNU parallel's --sshlogin, made on this machine as network
# namespaces; sourced by tests/hosts_test.sh and bench/hosts.sh (bash, as
# root).
#   make_hosts DIR BIN N [CPU...]
#     N hosts, h1 to hN, each a network namespace with its own sshd, on a
#     bridge in one more namespace, the client's, where the_client runs
#     commands. Host i's sshd is pinned to the i-th CPU given, if any. DIR
#     (made empty first) gets every key and file; BIN holds the programs as
#     a host has them installed.
#   the_client COMMAND...
#     COMMAND in the client's namespace, where `ssh hI` reaches host i
#     with the keys and settings made in DIR, and nothing else is changed.
#   host_processes I        the pids in host i's namespace
#   kill_host I             stops host i's sshd and every session of it
#   link_down I             takes host i's link to the bridge down
#   revive I                host i as made, after kill_host or link_down
#   remove_hosts            stops all that make_hosts started, by pid, and
#                           removes the namespaces (and so their links)
#   hosts_possible          whether this system runs commands in network
#                           namespaces (not in a chroot, where ip netns
#                           exec cannot make its mounts private); if not,
#                           hosts_error says why
#   page_recipes PAGE       the recipes for several hosts in PAGE
#                           (casefilters-scaling.7, through
#                           page_recipes.awk beside this file):
#                           hosts_preamble, its set and ssh= lines joined
#                           by ";", and each `parallel --slf` line in
#                           hosts_streams (a file streamed: --pipe,
#                           < IN [| cat] > OUT), hosts_back (--nonall,
#                           answers brought back: ' [| cat] > OUT),
#                           hosts_beside (--nonall, answers left on the
#                           hosts) or hosts_checks (--nonall, no loop: a
#                           look at each host); on a failure, hosts_error
#                           says why
#   program RECIPE          the program a recipe runs
#   pattern RECIPE          the files a --nonall recipe's loop answers
#
# The namespaces share this machine's file system. What a host sees apart
# is in a mount namespace of its own, made for its sshd: /run (a tmpfs,
# where sshd wants its privilege separation folder), /root (DIR/hI/root,
# the sessions' home, where the data that lives on host i is kept) and
# /usr/local/bin (BIN: the programs as installed there, found first on
# sshd's default PATH); and GNU parallel is not there (/dev/null bound in
# its place), as a host needs none. The client's ssh reads its
# settings from DIR through a wrapper first on the client's PATH: the
# machine's own ssh and sshd settings, keys and known hosts are never read
# or written. No session has a terminal, so sshd records no login.

hosts_dir=
hosts_prefix=
hosts_bin=
hosts_sshd=()
hosts_cpu=()
hosts_count=0
hosts_error=
hosts_preamble=

# ip netns add binds /run/netns onto itself the first time it runs; that
# mount and the folder are undone with the last namespace, unless they
# were there before.
hosts_run_netns=
note_run_netns() {
	[[ -z $hosts_run_netns ]] || return 0
	if mountpoint -q /run/netns; then
		hosts_run_netns=kept
	elif [[ -d /run/netns ]]; then
		hosts_run_netns=unmount
	else
		hosts_run_netns=remove
	fi
}
undo_run_netns() {
	[[ -z $(ip netns list 2>/dev/null) ]] || return 0
	case $hosts_run_netns in
	unmount) umount /run/netns 2>/dev/null || true ;;
	remove) if umount /run/netns 2>/dev/null; then rmdir /run/netns 2>/dev/null || true; fi ;;
	esac
}

hosts_possible() {
	local ns
	ns=$(hosts_ns probe)
	note_run_netns
	if ! hosts_error=$(ip netns add "$ns" 2>&1); then
		hosts_error="no network namespace here: $hosts_error"
		# A failed add (in a chroot) may leave its name in /run/netns,
		# which would keep the mount undo_run_netns removes.
		ip netns del "$ns" 2>/dev/null || true
		undo_run_netns
		return 1
	fi
	if ! hosts_error=$(ip netns exec "$ns" true 2>&1); then
		hosts_error="nothing runs in a network namespace here: ip netns exec says $hosts_error"
	fi
	ip netns del "$ns"
	undo_run_netns
	[[ -z $hosts_error ]]
}

# The namespaces' names are this shell's pid: two runs at once do not meet.
hosts_ns() { echo "cfh$$-$1"; }

make_hosts() {
	local dir=$1 bin=$2 n=$3 i ns
	shift 3
	hosts_dir=$dir hosts_bin=$bin hosts_prefix=10.213.0 hosts_count=$n
	rm -rf "$dir" && mkdir -p "$dir/client/bin" "$dir/client/home"
	ssh-keygen -q -t ed25519 -N '' -C client -f "$dir/client/key"
	cp "$dir/client/key.pub" "$dir/authorized_keys"
	cat >"$dir/client/ssh_config" <<-EOF
		Host *
		  User root
		  IdentityFile $dir/client/key
		  IdentitiesOnly yes
		  UserKnownHostsFile $dir/client/known_hosts
		  GlobalKnownHostsFile /dev/null
		  StrictHostKeyChecking yes
		  BatchMode yes
		  LogLevel ERROR
	EOF
	printf '#!/bin/sh\nexec /usr/bin/ssh -F %s "$@"\n' "$dir/client/ssh_config" >"$dir/client/bin/ssh"
	chmod +x "$dir/client/bin/ssh"

	ns=$(hosts_ns c)
	note_run_netns
	ip netns add "$ns"
	ip -n "$ns" link set lo up
	ip -n "$ns" link add br0 type bridge
	ip -n "$ns" addr add "$hosts_prefix.254/24" dev br0
	ip -n "$ns" link set br0 up
	for ((i = 1; i <= n; i++)); do
		mkdir -p "$dir/h$i/root"
		ssh-keygen -q -t ed25519 -N '' -C "h$i" -f "$dir/h$i/host_key"
		echo "h$i,$hosts_prefix.$i $(cut -d' ' -f1,2 "$dir/h$i/host_key.pub")" >>"$dir/client/known_hosts"
		printf 'Host h%s\n  HostName %s.%s\n' "$i" "$hosts_prefix" "$i" >>"$dir/client/ssh_config"
		cat >"$dir/h$i/sshd_config" <<-EOF
			ListenAddress $hosts_prefix.$i
			HostKey $dir/h$i/host_key
			AuthorizedKeysFile $dir/authorized_keys
			PidFile none
			PermitRootLogin prohibit-password
			PasswordAuthentication no
			KbdInteractiveAuthentication no
			UsePAM no
			StrictModes no
			MaxStartups 100
			MaxSessions 100
			PrintMotd no
		EOF
		ip netns add "$(hosts_ns "$i")"
		ip -n "$(hosts_ns "$i")" link set lo up
		ip -n "$ns" link add "h$i" type veth peer name eth0 netns "$(hosts_ns "$i")"
		ip -n "$ns" link set "h$i" master br0 up
		ip -n "$(hosts_ns "$i")" addr add "$hosts_prefix.$i/24" dev eth0
		ip -n "$(hosts_ns "$i")" link set eth0 up
		hosts_cpu[i]=${1:-}
		(($#)) && shift
		start_sshd "$i"
	done
	for ((i = 1; i <= n; i++)); do answers "$i"; done
}

# start_sshd I: host i's sshd, in the background. ip netns exec gives the
# command a mount namespace of its own; sh and taskset exec sshd in place,
# so the pid is sshd's.
start_sshd() {
	# shellcheck disable=SC2016 # the inner shell expands them
	ip netns exec "$(hosts_ns "$1")" sh -c '
		mount -t tmpfs -o mode=755 tmpfs /run && mkdir -m 755 /run/sshd &&
		mount --bind "$1/root" /root && mount --bind "$2" /usr/local/bin &&
		{ ! command -v parallel >/dev/null || mount --bind /dev/null "$(command -v parallel)"; } &&
		exec ${3:+taskset -c "$3"} /usr/sbin/sshd -D -e -f "$1/sshd_config"' \
		sh "$hosts_dir/h$1" "$hosts_bin" "${hosts_cpu[$1]}" 2>>"$hosts_dir/h$1/sshd.log" &
	hosts_sshd[$1]=$!
}

# answers I: waits until host i answers ssh, for as many tries as below.
answers() {
	local tries=0
	until the_client ssh "h$1" true 2>/dev/null; do
		((++tries < 50)) || { echo "host h$1 does not answer:" >&2; cat "$hosts_dir/h$1/sshd.log" >&2; return 1; }
		sleep 0.1
	done
}

the_client() {
	ip netns exec "$(hosts_ns c)" env PATH="$hosts_dir/client/bin:$PATH" HOME="$hosts_dir/client/home" "$@"
}

host_processes() { ip netns pids "$(hosts_ns "$1")" 2>/dev/null; }

kill_host() {
	local pids
	pids=$(host_processes "$1")
	# shellcheck disable=SC2086 # a list of pids
	[[ -z $pids ]] || kill -9 $pids 2>/dev/null || true
	wait "${hosts_sshd[$1]}" 2>/dev/null || true
	local tries=0
	while [[ -n $(host_processes "$1") ]] && ((++tries < 50)); do sleep 0.1; done
}

link_down() { ip -n "$(hosts_ns c)" link set "h$1" down; }

# revive I: host i as it was made, its link up and a new sshd answering.
revive() {
	kill_host "$1"
	ip -n "$(hosts_ns c)" link set "h$1" up
	start_sshd "$1"
	answers "$1"
}

remove_hosts() {
	local i pids
	# what still runs in the client's namespace (a run cut short)
	pids=$(ip netns pids "$(hosts_ns c)" 2>/dev/null)
	# shellcheck disable=SC2086 # a list of pids
	[[ -z $pids ]] || kill $pids 2>/dev/null || true
	for ((i = 1; i <= hosts_count; i++)); do
		kill_host "$i"
		ip netns del "$(hosts_ns "$i")" 2>/dev/null || true
	done
	ip netns del "$(hosts_ns c)" 2>/dev/null || true
	undo_run_netns
	hosts_count=0
}

page_recipes() {
	local section r
	section=$(awk -v sections='Several hosts|Data on the hosts' -f "${BASH_SOURCE[0]%/*}/page_recipes.awk" "$1") ||
		{ hosts_error="cannot read the recipes of $1"; return 1; }
	hosts_preamble=$(grep -e '^set ' -e '^ssh=' <<<"$section" | paste -s -d';')
	hosts_streams=() hosts_beside=() hosts_back=() hosts_checks=()
	[[ $hosts_preamble == *ssh=* ]] || { hosts_error="no ssh= line in $1's recipes for several hosts"; return 1; }
	while read -r r; do
		if [[ $r == *" --pipe "* && $r =~ \ \<\ [^\ ]+\ (\|\ cat\ )?\>\ [^\ ]+$ ]]; then
			hosts_streams+=("$r")
		elif [[ $r == *" --nonall "* && $r =~ \'\ (\|\ cat\ )?\>\ [^\ ]+$ ]]; then
			hosts_back+=("$r")
		elif [[ $r == *" --nonall "* && -n $(pattern "$r") ]]; then
			hosts_beside+=("$r")
		elif [[ $r == *" --nonall "* && $r != *"'"* && $r != *">"* ]]; then
			hosts_checks+=("$r")
		else
			hosts_error="a recipe of an unknown kind in $1: $r"
			return 1
		fi
	done < <(grep '^parallel --slf ' <<<"$section")
	((${#hosts_streams[@]} >= 2 && ${#hosts_beside[@]} && ${#hosts_back[@]} && ${#hosts_checks[@]})) || {
		hosts_error="$1 has not a streaming recipe for each program, both kinds for data on the hosts and a look at the hosts"
		return 1
	}
}
program() { grep -o -w -e cfexpand -e racewin <<<"$1" | sed -n 1p; }
pattern() { sed -n 's/.*for f in \([^ ;]*\);.*/\1/p' <<<"$1"; }
