# bash completion for plix                                 -*- shell-script -*-
#
# Offers the options while plix would still read options, and otherwise the
# directories and the files that one of the installed wrappers would take.
# The wrapper directories are read at every completion, so a wrapper added
# or removed shows at once.

_plix_system_dir=/usr/local/share/plix

# Sets _plix_patterns to the entry names of both wrapper directories.
_plix_load_patterns() {
    _plix_patterns=()
    local dir entry
    local restore
    restore=$(shopt -p nullglob dotglob)
    shopt -s nullglob dotglob
    for dir in "$_plix_system_dir" ${HOME+"$HOME/.plix"}; do
        for entry in "$dir"/*; do
            _plix_patterns+=("${entry##*/}")
        done
    done
    eval "$restore"
}

# Succeeds when a wrapper takes the file name $1: the pattern, anchored at
# the end and matched without regard to case, must begin right after a dot
# that is not the name's first character.
_plix_takes() {
    local name=$1 pattern start
    for pattern in "${_plix_patterns[@]}"; do
        [[ $name =~ ($pattern)$ ]] || continue
        start=$((${#name} - ${#BASH_REMATCH[0]}))
        if ((start > 1)) && [[ ${name:start-1:1} == . ]]; then
            return 0
        fi
    done
    return 1
}

# Offers, for the value of -e, the extensions that some wrapper names
# literally: the alternatives of its pattern made of letters, digits and
# "[.]" alone, the latter written as a dot.
_plix_extensions() {
    local cur=${COMP_WORDS[COMP_CWORD]} pattern extension alternatives
    local -A seen=()
    _plix_load_patterns
    for pattern in "${_plix_patterns[@]}"; do
        IFS='|' read -r -a alternatives <<<"$pattern"
        for extension in "${alternatives[@]}"; do
            [[ $extension =~ ^([A-Za-z0-9]|\[\.\])+$ ]] || continue
            extension=${extension//'[.]'/.}
            [[ -z ${seen[$extension]-} && $extension == "$cur"* ]] || continue
            seen[$extension]=1
            COMPREPLY+=("$extension")
        done
    done
}

_plix() {
    local cur=${COMP_WORDS[COMP_CWORD]}
    COMPREPLY=()

    # Walk the words before the cursor as plix parses them.
    local i j word options=1 forced=
    local -A given=()
    for ((i = 1; i < COMP_CWORD; i++)); do
        word=${COMP_WORDS[i]}
        if [[ -z $options ]]; then
            continue
        elif [[ $word == -- ]]; then
            options=
        elif [[ $word == -e ]]; then
            given[-e]=1
            forced=1
            if ((++i == COMP_CWORD)); then
                _plix_extensions
                return 0
            fi
        elif [[ $word == -?* ]]; then
            for ((j = 1; j < ${#word}; j++)); do
                given[-${word:j:1}]=1
            done
        else
            options=
        fi
    done

    if [[ -n $options && $cur == -* ]]; then
        local flag
        for flag in -a -c -e -u -v --; do
            [[ -z ${given[$flag]-} && $flag == "$cur"* ]] && COMPREPLY+=("$flag")
        done
        return 0
    fi

    # Candidates are matched as plix matches names, without regard to case;
    # the caller's settings are left as they were.
    local restore candidate
    restore=$(shopt -p nocasematch)
    shopt -s nocasematch
    _plix_load_patterns
    local path
    while IFS= read -r candidate; do
        path=$candidate
        [[ $path == '~/'* ]] && path=$HOME/${path#'~/'}
        if [[ -d $path ]]; then
            COMPREPLY+=("$candidate")
        elif [[ -n $forced ]] || _plix_takes "${candidate##*/}"; then
            COMPREPLY+=("$candidate")
        fi
    done < <(compgen -f -- "$cur")
    eval "$restore"
    return 0
}

complete -o filenames -F _plix plix
