#!/bin/bash
# The README's table of build settings against the CMake sources of the tree
# $1, where the defaults are set: the same settings with the same defaults.
set -u
source=$1

# "NAME DEFAULT" lines; an empty default leaves "NAME ".
defaults=$(sed -nE \
    -e 's/^ *option\((PLIX_[A-Z_]+) "[^"]*" (ON|OFF)\)$/\1 \2/p' \
    -e 's/^ *set\((PLIX_[A-Z_]+) "([^"]*)" CACHE .*/\1 \2/p' \
    "$source/CMakeLists.txt" "$source"/cmake/*.cmake | LC_ALL=C sort)
# The backquotes are the table's, not command substitutions.
# shellcheck disable=SC2016
documented=$(sed -nE \
    -e 's/^\| `(PLIX_[A-Z_]+)` \| `([^`]*)` \|.*/\1 \2/p' \
    -e 's/^\| `(PLIX_[A-Z_]+)` \| empty[^|]*\|.*/\1 /p' \
    "$source/README.md" | LC_ALL=C sort)

if [[ -z $defaults ]]; then
    echo 'FAIL: no build setting found in the CMake sources'
    exit 1
fi
if [[ $documented != "$defaults" ]]; then
    echo 'FAIL: the README documents other settings or defaults than CMake sets:'
    diff <(echo "$documented") <(echo "$defaults") | sed -n 's/^[<>]/  &/p'
    echo '  (<: README, >: CMake)'
    exit 1
fi
echo "build settings: the README's defaults are CMake's"
