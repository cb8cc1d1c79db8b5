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

_tallix() {
    local cur=${COMP_WORDS[COMP_CWORD]}
    local value_for= in_options=1 i word group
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
    case $value_for in
    C)
        mapfile -t COMPREPLY < <(compgen -d -- "$cur")
        return
        ;;
    f)
        # Directories too, so that a listing elsewhere can be reached.
        mapfile -t COMPREPLY < <(compgen -d -- "$cur"; compgen -f -X '!*.[sS][fF][vV]' -- "$cur")
        return
        ;;
    esac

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
