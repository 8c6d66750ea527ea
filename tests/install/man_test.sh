#!/bin/bash
# Checks the man page given as $1 against the program $2: it formats without
# a warning, has the sections a reader looks for, documents exactly the
# options of the usage text, and carries the program's version.
set -u
page=$1
program=$2

for tool in man groff; do
    if ! command -v "$tool" >/dev/null; then
        echo "SKIPPED: needs $tool (Debian package man-db)"
        exit 77
    fi
done

failures=0
fail() {
    printf 'FAIL: %s\n' "$1"
    failures=$((failures + 1))
}

warnings=$(groff -man -ww -z "$page" 2>&1)
[[ -z $warnings ]] || fail "groff warns: $warnings"

rendered=$(MANWIDTH=80 man --warnings -l "$page" 2>"${TMPDIR:-/tmp}/plix-man-err.$$")
status=$?
warnings=$(cat "${TMPDIR:-/tmp}/plix-man-err.$$")
rm -f "${TMPDIR:-/tmp}/plix-man-err.$$"
((status == 0)) || fail "man -l exits with $status"
[[ -z $warnings ]] || fail "man -l warns: $warnings"

for section in NAME SYNOPSIS DESCRIPTION OPTIONS OUTPUT 'EXIT STATUS' \
    ENVIRONMENT FILES WRAPPERS EXAMPLES; do
    grep -qx "$section" <<<"$rendered" || fail "no section $section"
done
grep -qx '       plix \[-acuv\] \[-e ext\] \[--\] archive\.\.\.' <<<"$rendered" ||
    fail 'synopsis differs from the usage text'

# The usage text's option column, e.g. "-a" and "-e ext", one per line.
usage=$("$program" 2>&1 >/dev/null)
usage_options=$(sed -n 's/^\(OPTIONS:\)\? *\(-[a-z]\( [a-z][a-z]*\)\?\)  .*/\2/p' <<<"$usage")
# The tags of the man page's OPTIONS section, in the same form.
man_options=$(sed -n '/^OPTIONS$/,/^[A-Z]/s/^       \(-[a-z]\( [a-z][a-z]*\)\?\)  .*/\1/p' <<<"$rendered")
[[ -n $usage_options ]] || fail 'no options found in the usage text'
[[ $man_options == "$usage_options" ]] ||
    fail "options differ: usage has [$usage_options], man page has [$man_options]"

version=$(sed -n '1s/^plix file extraction framework \([^ ]*\) .*/\1/p' <<<"$usage")
if [[ -z $version ]] || ! tail -n 1 <<<"$rendered" | grep -q "^plix $version "; then
    fail "footer does not carry version ${version:-?}: $(tail -n 1 <<<"$rendered")"
fi

((failures == 0)) || exit 1
echo "man page: all checks passed"
