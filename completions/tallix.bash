# bash completion for tallix
#
# tallix reads its options in the manner of getopt: they end at the first
# operand, at a lone "-" or after "--", letters may be grouped ("-iq"), and
# -C and -f take the rest of their argument or else the next argument.
# The words before the cursor are read the same way, so that what is
# offered is what tallix would take the word to be.

_tallix_options=(
    '-C  (verify the files relative to this directory)'
    '-f  (verify this listing instead of creating one)'
    '-i  (find listed files ignoring case and space or underscore)'
    '-q  (report less: failures only, then nothing but the status)'
    '-v  (report everything, the default)'
)

# The values of option $1 (C or f) that begin with $2, directories with $3
# appended to them.
_tallix_values() {
    local option=$1 start=$2 directory_suffix=$3
    mapfile -t COMPREPLY < <(compgen -d -S "$directory_suffix" -- "$start")
    if [[ $option == f ]]; then
        # Directories too, so that a listing elsewhere can be reached.
        mapfile -t -O "${#COMPREPLY[@]}" COMPREPLY < <(compgen -f -X '!*.[sS][fF][vV]' -- "$start")
    fi
}

_tallix() {
    local cur=${COMP_WORDS[COMP_CWORD]}
    local value_for='' in_options=1 i word group
    for ((i = 1; i < COMP_CWORD; i++)); do
        word=${COMP_WORDS[i]}
        if [[ -n $value_for ]]; then
            value_for=
            continue
        fi
        case $word in
        --)
            in_options=
            break
            ;;
        -?*)
            # Up to the first C or f; that letter takes the rest of the
            # word as its value, or the next word when nothing is left.
            group=${word#-}
            group=${group%%[Cf]*}
            if ((${#group} == ${#word} - 2)) && [[ $word == *[Cf] ]]; then
                value_for=${word: -1}
            fi
            ;;
        *)
            in_options=
            break
            ;;
        esac
    done

    COMPREPLY=()
    if [[ -n $value_for ]]; then
        _tallix_values "$value_for" "$cur" ''
        return
    fi

    # A value joined to its option, as in -fNAME or -qCDIR: the candidates
    # keep the option letters in front. A bare -C or -f is the option itself.
    if [[ -n $in_options && $cur == -[!-]* && $cur != -[Cf] ]]; then
        group=${cur%%[Cf]*}
        if [[ $group != "$cur" ]]; then
            local prefix=${cur:0:${#group}+1}
            # bash marks a directory with a slash only when the word is its
            # bare path, so the slash comes from here; with one directory
            # left, the word stays open for the rest of the path.
            _tallix_values "${cur:${#group}:1}" "${cur:${#prefix}}" /
            for i in "${!COMPREPLY[@]}"; do
                COMPREPLY[i]=$prefix${COMPREPLY[i]}
            done
            if ((${#COMPREPLY[@]} == 1)) && [[ ${COMPREPLY[0]} == */ ]]; then
                compopt -o nospace 2>/dev/null
            fi
            return
        fi
    fi

    if [[ -n $in_options && $cur == -* && $cur != --* ]]; then
        local option
        for option in "${_tallix_options[@]}"; do
            [[ ${option%% *} == "$cur"* ]] && COMPREPLY+=("$option")
        done
        # A lone candidate is inserted, so it must be the bare option; a
        # list is only shown, descriptions and all.
        if ((${#COMPREPLY[@]} == 1)); then
            COMPREPLY=("${COMPREPLY[0]%% *}")
        fi
        ((${#COMPREPLY[@]} > 0)) && return
    fi
    mapfile -t COMPREPLY < <(compgen -f -- "$cur")
}

complete -o filenames -F _tallix tallix
