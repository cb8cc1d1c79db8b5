#!/usr/bin/env bash
# Loads the bash completion for tallix into this non-interactive shell and
# asks it for candidates, as bash does on a tab, in a directory that holds
# listings, other files and a subdirectory.
# Usage: bash_completion_test.sh path/to/tallix.bash
set -uo pipefail

# shellcheck source=completions/tallix.bash
source "$1" || exit 1

failures=0

registered=$(complete -p tallix)
if [[ $registered != "complete -o filenames -F _tallix tallix" ]]; then
    echo "complete -p tallix gave: $registered"
    failures=1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
mkdir data 'old discs'
touch -- album.sfv OLD.SFV 'my files.sfv' notes.txt -q

# Completes the last word of the command line given as words, and compares
# the sorted candidates with the expected ones, one per line.
expect_candidates() {
    local expected=$1
    shift
    COMP_WORDS=(tallix "$@")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    _tallix
    local got
    got=$(printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort)
    if [[ $got != "$expected" ]]; then
        echo "tallix $*<TAB>: expected"
        echo "$expected"
        echo "got"
        echo "$got"
        echo
        failures=1
    fi
}

listings=$'OLD.SFV\nalbum.sfv\ndata\nmy files.sfv\nold discs'
directories=$'data\nold discs'
files=$'-q\nOLD.SFV\nalbum.sfv\ndata\nmy files.sfv\nnotes.txt\nold discs'
options=$'-C  (verify the files relative to this directory)
-f  (verify this listing instead of creating one)
-i  (find listed files ignoring case and space or underscore)
-q  (report less: failures only, then nothing but the status)
-v  (report everything, the default)'

# Values: listings and directories after -f, directories after -C, also
# when the letter ends a group or follows a value-taking option.
expect_candidates "$listings" -f ''
expect_candidates "$listings" -iqf ''
expect_candidates 'album.sfv' -q -f al
expect_candidates "$listings" -C data -f ''
expect_candidates "$directories" -C ''
expect_candidates 'old discs' -if x.sfv -C ol
# An attached value (-Cf) leaves the next word an operand.
expect_candidates "$files" -Cf ''

# A value joined to its option keeps the option letters in front, alone or
# ending a group; a directory there carries its slash. A bare -C or -f is
# the option, and after "--" nothing is.
expect_candidates '-falbum.sfv' -fal
expect_candidates $'-qfOLD.SFV\n-qfalbum.sfv\n-qfdata/\n-qfmy files.sfv\n-qfold discs/' -qf
expect_candidates '-qfmy files.sfv' -C data -qfmy
expect_candidates '-iCold discs/' -iCo
expect_candidates '-qCdata/' -f x.sfv -qCd
expect_candidates '-C' -C
expect_candidates '-f' -f
expect_candidates '' -- -fal

# Options, with descriptions while several fit, bare when one does.
expect_candidates "$options" -
expect_candidates '-q' -q
expect_candidates "$options" -v -
# A value is taken whatever it holds, so -q here is the listing.
expect_candidates "$options" -f -q -

# Operands: every file; after the first operand or "--" nothing is an option.
expect_candidates "$files" ''
expect_candidates "$files" notes.txt ''
expect_candidates '-q' notes.txt -
expect_candidates '-q' -- -

exit $failures
