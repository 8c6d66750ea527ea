#!/bin/bash
# Sources the bash completion given as $1 and checks what it offers, in a
# fixture of wrapper directories and archive names.
set -u
completion=$(realpath "$1")

# shellcheck source-path=SCRIPTDIR source=completion_fixture.sh
source "$(dirname "$0")/completion_fixture.sh"
cd "$root/work" || exit 1

# shellcheck source=/dev/null
source "$completion" || exit 1
_plix_system_dir=$root/sys
export HOME=$root/home

failures=0
# check EXPECTED WORD...: completes the last word of "plix WORD...";
# EXPECTED lists the candidates, sorted, separated by "|".
check() {
    local expected=$1 got
    shift
    COMP_WORDS=(plix "$@")
    COMP_CWORD=$#
    _plix plix "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    got=$(printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort | paste -sd '|')
    if [[ $got != "$expected" ]]; then
        printf 'FAIL: plix %s<TAB>\n  expected: %s\n  got:      %s\n' \
            "$*" "$expected" "$got"
        failures=$((failures + 1))
    fi
}

taken='-v.zip|.h.zip|B.TGZ|a.tar.gz|c.gz|my archive.zip|part.7z.001|sub|x..cpio|y.rar'
check "$taken" ''
check '-v.zip' a.zip -
check '-v.zip' -- -
check '-v.zip' - -
check '-v.zip' -a -e zip -- -
check 'my archive.zip' my
check 'sub/inner.zip' sub/
check '.|..|.h.zip' .
check '' .g
check 'B.TGZ' B
check '--|-a|-c|-e|-u|-v' -
check '--|-a|-c|-e|-u' -v -
check '--|-c|-e|-u' -av -v -
check '-e' -a -e
# The value of -e.
check "$extensions" -e ''
check 'tar.gz|tar.xz|tgz' -c -e t
check 'lha|lz|lzh' -e l
check '' -c -e -
check '--|-a|-c|-u|-v' -e zip -
check '-v.zip|.gz|.h.zip|B.TGZ|a.tar.gz|c.gz|d.xtgz|e.txt|my archive.zip|noext|part.7z.001|sub|x..cpio|x.cpio|y.rar' \
    -e zip ''

# Without HOME only the system wrappers count.
(
    unset HOME
    check '-v.zip|.h.zip|B.TGZ|a.tar.gz|c.gz|my archive.zip|part.7z.001|sub' ''
    exit "$failures"
) || failures=$((failures + $?))

# Without any wrapper directory only directories are offered.
(
    _plix_system_dir=$root/none
    HOME=$root/none
    check 'sub' ''
    exit "$failures"
) || failures=$((failures + $?))

# The caller's shell options survive a completion.
shopt -u nocasematch nullglob dotglob
check "$taken" ''
if [[ $(shopt -p nocasematch nullglob dotglob | paste -sd ' ') != \
    'shopt -u nocasematch shopt -u nullglob shopt -u dotglob' ]]; then
    echo 'FAIL: shell options changed by a completion'
    failures=$((failures + 1))
fi

if [[ $(complete -p plix) != 'complete -o filenames -F _plix plix' ]]; then
    printf 'FAIL: registered as: %s\n' "$(complete -p plix)"
    failures=$((failures + 1))
fi

((failures == 0)) || exit 1
echo "completion: all cases passed"
