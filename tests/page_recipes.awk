# SPDX-License-Identifier: MIT
# The recipes of casefilters-scaling(7): each example block (.EX to .EE) of
# the page's subsections named in SECTIONS (titles joined by "|"), its
# lines as the page shows them, and an empty line after each block. An
# escape this does not know ends it with status 1, so that no recipe is
# run other than as shown.
#   awk -v sections='One machine' -f page_recipes.awk PAGE
BEGIN { n = split(sections, titles, "|"); for (i = 1; i <= n; i++) wanted[titles[i]] = 1 }
/^\.S[HS] / {
	title = substr($0, 5)
	gsub(/"/, "", title)
	on = (title in wanted)
	next
}
on && /^\.EX/ { inblock = 1; next }
on && /^\.EE/ { inblock = 0; print ""; next }
on && inblock {
	line = $0
	gsub(/\\\(aq/, "'", line)
	gsub(/\\\(dq/, "\"", line)
	gsub(/\\-/, "-", line)
	gsub(/\\&/, "", line)
	gsub(/\\e/, "\a", line)
	if (line ~ /\\/) { print FILENAME ": an escape that the recipes do not use: " $0 > "/dev/stderr"; bad = 1; exit 1 }
	gsub(/\a/, "\\", line)
	print line
}
END { exit bad }
