#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The recipes for one machine in casefilters-scaling(7), each example block
# of its "One machine" (tests/page_recipes.awk), run as written with bash
# -e in a folder of their own, with the built programs first on PATH: the
# file each block writes is one program's output for the same input, byte
# for byte. Then the first block again on input with a faulty case in one
# chunk: a status other than 0 and the program's diagnostic. Then each line
# that writes the answers past a file-size limit, and in a private mount
# namespace, after the lines before it, each line that writes with its
# folder on a full tmpfs and each parallel line with GNU parallel's
# temporary folder ($TMPDIR) on one: a status other than 0 and a line that
# says so. Those mounts need a mount
# namespace made as root or in a user namespace (unshare -rm), which a
# chroot refuses: in .ci/bare-debian and .ci/i386 the full-disk runs are
# skipped, and say so, and the rest still counts. .ci/run's test workflow,
# as root on the machine itself, makes them.
#   scaling_test.sh SOURCE_DIR WORK_DIR CFEXPAND RACEWIN
set -euo pipefail
(($# == 4)) || { echo "usage: $0 SOURCE_DIR WORK_DIR CFEXPAND RACEWIN" >&2; exit 2; }
source=$1 work=$2
rm -rf "$work" && mkdir -p "$work/bin"
ln -s "$(realpath "$3")" "$work/bin/cfexpand"
ln -s "$(realpath "$4")" "$work/bin/racewin"
export PATH=$work/bin:$PATH

# The blocks, one file each.
awk -v sections='One machine' -f "$source/tests/page_recipes.awk" "$source/casefilters-scaling.7" |
	awk -v dir="$work" 'NF == 0 { n++; next } { print > (dir "/recipe" n + 1) }'
recipes=$(find "$work" -maxdepth 1 -name 'recipe*' | sort)
[[ $(echo "$recipes" | wc -w) -ge 2 ]] || { echo "FAIL: no recipes found in the page's One machine"; exit 1; }

# Inputs that make many chunks: a few MB of valid cases, one a line.
awk 'BEGIN { srand(1); for (i = 0; i < 200000; i++) printf "%d %d\n", int(rand() * 4294967296), 1 + int(rand() * 4294967295) }' >"$work/pairs.txt"
awk 'BEGIN { srand(2); for (i = 0; i < 400000; i++) printf "%d\n", int(rand() * 4294967296) }' >"$work/targets.txt"
cfexpand <"$work/pairs.txt" >"$work/expansions.want"
racewin <"$work/targets.txt" >"$work/winners.want"

status=0
for recipe in $recipes; do
	run=$work/run-${recipe##*/}
	mkdir "$run"
	ln -s ../pairs.txt ../targets.txt "$run"
	if ! (cd "$run" && bash -e "$recipe") >"$run.out" 2>&1; then
		echo "FAIL: ${recipe##*/} ended with an error:" && cat "$recipe" "$run.out"
		status=1
		continue
	fi
	checked=0
	for made in expansions winners; do
		[[ -e $run/$made.txt ]] || continue
		checked=1
		cmp "$run/$made.txt" "$work/$made.want" ||
			{ echo "FAIL: ${recipe##*/} wrote another $made.txt than one program:" && cat "$recipe"; status=1; }
	done
	((checked)) || { echo "FAIL: ${recipe##*/} wrote neither expansions.txt nor winners.txt:" && cat "$recipe"; status=1; }
done

# A fault halfway through the file: the status says so, and the
# diagnostic is the program's.
run=$work/run-fault
mkdir "$run"
{ head -n 100000 "$work/pairs.txt"; echo "1 x"; tail -n +100001 "$work/pairs.txt"; } >"$run/pairs.txt"
cp "$work/targets.txt" "$run"
first=$(echo "$recipes" | sed -n 1p)
set +e
(cd "$run" && bash -e "$first") >/dev/null 2>"$run.err"
s=$?
set -e
((s != 0)) || { echo "FAIL: a faulty case, and the status of the recipe is 0"; status=1; }
grep -q '^cfexpand: line [0-9]*: not an unsigned decimal number$' "$run.err" ||
	{ echo "FAIL: no diagnostic of cfexpand's on standard error:" && cat "$run.err"; status=1; }

# The answers cut by a file-size limit, with SIGXFSZ ignored so that the
# write fails (EFBIG) rather than ending the writer: a stand-in for a full
# disk that needs no mount, so it runs everywhere, in a chroot and as any
# user. Each line that writes the answers' file runs alone under the
# limit, after the lines before it: a status other than 0, and the
# writer's "File too large". Four jobs keep each chunk, which the programs
# write, under the limit, so that only the last writer meets it.
limit=$(($(wc -c <"$work/winners.want") * 6 / 10 / 1024))
for recipe in $recipes; do
	for ((k = 1; k <= $(wc -l <"$recipe"); k++)); do
		line=$(sed -n "${k}p" "$recipe")
		[[ $line =~ \>\ *(expansions|winners)\.txt$ ]] || continue
		run=$work/limit-${recipe##*/}-$k
		mkdir "$run"
		ln -s ../pairs.txt ../targets.txt "$run"
		{ sed -n "1,$((k - 1))p" "$recipe"; echo "ulimit -f $limit; trap '' XFSZ"; echo "$line"; } >"$run.sh"
		set +e
		(cd "$run" && PARALLEL=-j4 bash -e "$run.sh") >/dev/null 2>"$run.err"
		s=$?
		set -e
		if ((s == 0)) || ! grep -q ': File too large$' "$run.err"; then
			echo "FAIL: ${recipe##*/}, line $k, past a file-size limit: status $s, and standard error:"
			cat "$run.err"
			echo "the recipe:" && cat "$recipe"
			status=1
		fi
	done
done

# A private mount namespace in which this user may mount a tmpfs.
unshare=()
mkdir "$work/probe"
for try in "unshare -m --propagation private" "unshare -r -m --propagation private"; do
	read -ra u <<<"$try"
	# shellcheck disable=SC2016 # the inner shell expands it
	if "${u[@]}" sh -c 'mount -t tmpfs -o size=64k tmpfs "$1"' sh "$work/probe" 2>"$work/probe.err"; then
		unshare=("${u[@]}")
		break
	fi
done

# full WHERE RECIPE K: RECIPE's lines before its K-th, then, with WHERE
# (output: the folder it runs in; tmp: GNU parallel's temporary folder) on
# a tmpfs filled to the last byte, its K-th: a status other than 0, and the
# line that says why. Each line that writes is tried, as a later line's
# failure would hide an earlier one's silence.
full() {
	local where=$1 recipe=$2 k=$3 run s
	run=$work/full-$where-${recipe##*/}-$k
	mkdir "$run" "$run.tmp"
	{
		sed -n "1,$((k - 1))p" "$recipe"
		# shellcheck disable=SC2016 # the recipe's shell expands it
		echo 'dd if=/dev/zero of="$fill/fill" bs=64k 2>/dev/null || :'
		sed -n "${k}p" "$recipe"
	} >"$run.sh"
	set +e
	# shellcheck disable=SC2016 # the inner shell expands them
	"${unshare[@]}" bash -c '
		set -e
		where=$1 run=$2 work=$3
		mount -t tmpfs -o size=64m tmpfs "$run"
		mount -t tmpfs -o size=64m tmpfs "$run.tmp"
		export TMPDIR=$run.tmp
		fill=$run
		[ "$where" = output ] || fill=$TMPDIR
		export fill
		ln -s "$work/pairs.txt" "$work/targets.txt" "$run"
		cd "$run" && exec bash -e "$run.sh"' sh "$where" "$run" "$work" >/dev/null 2>"$run.err"
	s=$?
	set -e
	local why=': No space left on device$'
	[[ $where == output ]] || why='^parallel: Error: Output is incomplete\.$'
	if ((s == 0)) || ! grep -q -e "$why" "$run.err"; then
		echo "FAIL: ${recipe##*/}, line $k, with its $where on a full disk: status $s, and standard error:"
		cat "$run.err"
		echo "the recipe:" && cat "$recipe"
		status=1
	fi
}
if ((${#unshare[@]})); then
	for recipe in $recipes; do
		for ((k = 1; k <= $(wc -l <"$recipe"); k++)); do
			line=$(sed -n "${k}p" "$recipe")
			[[ $line != *">"* ]] || full output "$recipe" "$k"
			[[ $line != parallel* ]] || full tmp "$recipe" "$k"
		done
	done
	full_runs="; each line that writes, on a full disk, fails and says so"
else
	echo "skipped: the runs on a full disk: no tmpfs can be mounted here ($(tr '\n' ' ' <"$work/probe.err"))"
	full_runs=
fi

((status)) || echo "the page's recipes for one machine give one program's output; each line that writes the answers fails past a file-size limit and says so$full_runs"
exit "$status"
