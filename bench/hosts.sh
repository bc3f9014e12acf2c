#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Times the recipes for several hosts in casefilters-scaling(7), as
# written there (read by tests/hosts.sh), at 1, 2 and 3 hosts made on this machine as network
# namespaces, beside one program on the same input; writes
# build/bench-hosts/results.md (with --record, also into bench/README.md,
# between its hosts markers).
#   bench/hosts.sh [--record] [RUNS]
# - The programs are those of a release build, BENCH_BUILD (default
#   build/release), which must be built; the hosts have them as installed.
# - The inputs are the benchmark's own (bench/generate.c): 2,000,000 pairs
#   and 8,000,000 targets. A streaming recipe reads the whole file; for a
#   recipe on the hosts' data, the same file is split in as many parts as
#   there are hosts, one on each.
# - BENCH_CPUS="C H1 H2 H3" (default "0 1 2 3") pins the client (GNU
#   parallel and its ssh) to CPU C and host i's sshd, and so everything it
#   runs, to CPU Hi; one program runs on CPU H1.
# Each figure is the median of RUNS (default 3) interleaved runs; every
# run's output is checked against one program's. Needs root.
set -euo pipefail
export LC_ALL=C

top=$(cd "$(dirname "$0")/.." && pwd)
# The command as given, for the table's own line.
invocation="${BENCH_CPUS:+BENCH_CPUS=\"$BENCH_CPUS\" }${BENCH_BUILD:+BENCH_BUILD=$BENCH_BUILD }bench/hosts.sh${*:+ $*}"
record=0
[[ ${1:-} == --record ]] && { record=1; shift; }
runs=${1:-3}
[[ $runs =~ ^[1-9][0-9]*$ ]] || { echo "usage: $0 [--record] [RUNS]" >&2; exit 2; }
((EUID == 0)) || { echo "$0: makes its hosts as network namespaces, which needs root" >&2; exit 2; }
for tool in parallel ssh-keygen /usr/sbin/sshd ip taskset cc; do
	command -v "$tool" >/dev/null || { echo "$0: needs $tool" >&2; exit 2; }
done
build=${BENCH_BUILD:-$top/build/release}
read -ra cpus <<<"${BENCH_CPUS:-0 1 2 3}"
((${#cpus[@]} == 4)) || { echo "$0: BENCH_CPUS names 4 CPUs" >&2; exit 2; }

work=$top/build/bench-hosts
rm -rf "$work" && mkdir -p "$work/bin"
cd "$work"
for p in cfexpand racewin; do
	cp "$build/$p/$p" bin/ || { echo "$0: no $p in $build: build it first" >&2; exit 2; }
done
cc -O2 -o generate "$top/bench/generate.c"
./generate cfexpand 2000000 1 >cfexpand.in
./generate racewin 8000000 3 >racewin.in

# shellcheck source=tests/hosts.sh
. "$top/tests/hosts.sh"
# shellcheck source=bench/timing.sh
. "$top/bench/timing.sh"
page_recipes "$top/casefilters-scaling.7" || { echo "$0: $hosts_error" >&2; exit 1; }
trap remove_hosts EXIT
make_hosts "$work/hosts" "$work/bin" 3 "${cpus[@]:1}"
for p in cfexpand racewin; do "bin/$p" <"$p.in" >"$p.out"; done

# place PATTERN PROGRAM N: PROGRAM's input in N parts, part i on host i
# as the recipe's loop finds it (cases/*.pairs: cases/1.pairs)
place() {
	local dir=${1%/*} ext=${1##*\*} i
	for i in 1 2 3; do rm -rf "hosts/h$i/root/$dir"; done
	split -n "l/$3" -d -a 1 "$2.in" part.
	for ((i = 1; i <= $3; i++)); do
		mkdir -p "hosts/h$i/root/$dir"
		mv "part.$((i - 1))" "hosts/h$i/root/$dir/1$ext"
	done
}
# timed RECIPE N: one run of the recipe with hosts h1 to hN, in run/;
# prints its seconds, and fails unless its answers are one program's
timed() {
	local recipe=$1 n=$2 i t0 t1 p pat in
	p=$(program "$recipe") pat=$(pattern "$recipe")
	rm -rf run && mkdir run
	for ((i = 1; i <= n; i++)); do echo "1/h$i"; done >run/sshlogins
	if [[ " ${hosts_streams[*]} " == *" $recipe "* ]]; then
		in=${recipe##* < } in=${in%% *}
		ln -s "$work/$p.in" "run/$in"
	fi
	t0=$(now)
	(cd run && the_client taskset -c "${cpus[0]}" bash -c "$hosts_preamble; $recipe") ||
		{ echo "$0: status $? from $recipe" >&2; exit 1; }
	t1=$(now)
	if [[ " ${hosts_beside[*]} " == *" $recipe "* ]]; then
		# the one file beside each host's part, host by host, and removed
		for ((i = 1; i <= n; i++)); do
			find "hosts/h$i/root/${pat%/*}" -type f ! -name "1${pat##*\*}" -exec cat {} \; -delete
		done >run/beside
		cmp -s run/beside "$p.out" || { echo "$0: the answers left beside the files are not one program's" >&2; exit 1; }
	else
		cmp -s "run/${recipe##* > }" "$p.out" || { echo "$0: the output of $recipe is not one program's" >&2; exit 1; }
	fi
	awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.4f", b - a }'
}

load_start=$(cut -d' ' -f1 /proc/loadavg)
recipes=("${hosts_streams[@]}" "${hosts_beside[@]}" "${hosts_back[@]}")
declare -A times
pin=(taskset -c "${cpus[1]}")
for ((run = 1; run <= runs; run++)); do
	for p in cfexpand racewin; do
		times[$p,0]+=" $(seconds "bin/$p" "$p.in")"
	done
	for n in 1 2 3; do
		for ((r = 0; r < ${#recipes[@]}; r++)); do
			recipe=${recipes[r]}
			[[ " ${hosts_streams[*]} " == *" $recipe "* ]] || place "$(pattern "$recipe")" "$(program "$recipe")" "$n"
			times[$r,$n]+=" $(timed "$recipe" "$n")"
			echo "run $run, $n hosts: $(program "$recipe") ${times[$r,$n]##* } s" >&2
		done
	done
done

# cell SECONDS PROGRAM: the time and the input's megabytes a second
cell() { awk -v t="$1" -v b="$(stat -c %s "$2.in")" 'BEGIN { printf "%.2f s, %.1f MB/s", t, b / t / 1e6 }'; }
table=$work/results.md
{
	echo "| recipe | program, input | one program | 1 host | 2 hosts | 3 hosts |"
	echo "|---|---|---:|---:|---:|---:|"
	for ((r = 0; r < ${#recipes[@]}; r++)); do
		recipe=${recipes[r]} p=$(program "${recipes[r]}")
		if [[ " ${hosts_streams[*]} " == *" $recipe "* ]]; then
			kind="streamed (\`--pipe\`)"
		elif [[ " ${hosts_back[*]} " == *" $recipe "* ]]; then
			kind="data on the hosts, answers back"
		else
			kind="data on the hosts, answers left there"
		fi
		[[ $p == cfexpand ]] && what="2,000,000 pairs" || what="8,000,000 targets"
		# shellcheck disable=SC2086 # lists of times
		printf '| %s | %s, %s (%s MB) | %s | %s | %s | %s |\n' "$kind" "$p" "$what" \
			"$(awk -v b="$(stat -c %s "$p.in")" 'BEGIN { printf "%.1f", b / 1e6 }')" \
			"$(cell "$(median ${times[$p,0]})" "$p")" "$(cell "$(median ${times[$r,1]})" "$p")" \
			"$(cell "$(median ${times[$r,2]})" "$p")" "$(cell "$(median ${times[$r,3]})" "$p")"
	done
	# what the table says, from its medians
	ratios=() extra=()
	for ((r = 0; r < ${#recipes[@]}; r++)); do
		p=$(program "${recipes[r]}")
		# shellcheck disable=SC2086 # lists of times
		one_time=$(median ${times[$p,0]})
		for n in 1 2 3; do
			# shellcheck disable=SC2086 # lists of times
			t=$(median ${times[$r,$n]})
			if [[ " ${hosts_streams[*]} " == *" ${recipes[r]} "* ]]; then
				ratios+=("$(awk -v a="$t" -v b="$one_time" 'BEGIN { print a / b }')")
			elif ((n == 1)) && [[ " ${hosts_beside[*]} " == *" ${recipes[r]} "* ]]; then
				extra+=("$(awk -v a="$t" -v b="$one_time" 'BEGIN { print a - b }')")
			fi
		done
	done
	echo
	printf 'Streamed, the recipes took %s to %s times as long as one program. On the hosts'"'"' own data with the answers left there, 1 host took %s s longer than one program: the cost of the login and of GNU parallel around the program.\n' \
		"$(printf '%s\n' "${ratios[@]}" | sort -g | awk 'NR == 1 { printf "%.0f", $1 }')" \
		"$(printf '%s\n' "${ratios[@]}" | sort -g | awk '{ v = $1 } END { printf "%.0f", v }')" \
		"$(printf '%s\n' "${extra[@]}" | sort -g | awk '{ v[NR] = sprintf("%.2f", $1) } END { print (NR > 1 ? v[1] " s to " v[NR] : v[1]) }')"
	echo
	cpu=$(lscpu | sed -n 's/^Model name: *//p')
	echo "Measured $(date -u +%Y-%m-%d), $(measured bin/cfexpand), with \`$invocation\`, medians of $runs runs," \
		"on ${cpu:-an unknown CPU} ($(nproc) logical CPUs; $(uname -sr));" \
		"GNU parallel $(parallel --version | sed -n '1s/^GNU parallel //p'), $(ssh -V 2>&1 | cut -d, -f1)." \
		"The client on CPU ${cpus[0]}, host i's sshd and all it runs on CPU ${cpus[1]}, ${cpus[2]}, ${cpus[3]}; one program on CPU ${cpus[1]}, from the file to /dev/null." \
		"Inputs in the page cache; the recipes' output to files on the same disk." \
		"Load average (1 minute) at the start and the end: $load_start, $(cut -d' ' -f1 /proc/loadavg)."
} >"$table"
cat "$table"

((record == 0)) || record_table hosts "$table"
