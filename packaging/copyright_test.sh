#!/bin/sh
# SPDX-License-Identifier: MIT
# The Debian copyright file states the licence of LICENSE, which a plain
# install ships: the same holder and year, and the same text, word for word.
#   copyright_test.sh SOURCE_DIR
set -eu
licence=$1/LICENSE copyright=$1/packaging/copyright
holder=$(sed -n 's/^Copyright: //p' "$copyright")
grep -qxF "Copyright (c) $holder" "$licence" ||
	{ echo "FAIL: LICENSE does not name the copyright file's holder, '$holder'"; exit 1; }
a=$(sed '1,/^Copyright/d' "$licence" | tr -s ' \n' '  ' | sed 's/^ //; s/ $//')
b=$(awk 'f && /^ / { sub(/^ /, ""); if ($0 != ".") print } /^License: MIT$/ && ++n == 2 { f = 1 }' "$copyright" | tr -s ' \n' '  ' | sed 's/^ //; s/ $//')
if [ -z "$b" ] || [ "$a" != "$b" ]; then
	echo "FAIL: packaging/copyright's MIT text is not LICENSE's"
	exit 1
fi
echo "packaging/copyright states LICENSE's holder and text"
