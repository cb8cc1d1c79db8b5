#!/usr/bin/env bash
# readme_examples_test.sh README TALLIX [EMULATOR...]
#
# Runs the examples of README (plain or gzipped) as a reader pastes them:
# every console block, in order, in one shell that starts in a scratch
# directory, with TALLIX as the `tallix` on PATH (started through EMULATOR,
# when one is given, as for a build for another architecture). Each line
# that begins with "$ " is a command; the lines after it, up to the next
# command or the end of the block, are what it must print, standard output
# and standard error together as a terminal shows them. A terminal shows
# nothing for a BEL, so BELs are taken out of what the commands print (a
# block of the README shows the BEL with od), and the dates and times of a
# new listing are compared by their shape only, since they are those of
# the run.
set -uo pipefail

readme=$1 tallix=$(realpath "$2")
shift 2

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/bin" "$scratch/tmp" "$scratch/start"
if (($# == 0)); then
    ln -s "$tallix" "$scratch/bin/tallix"
else
    printf '#!/bin/sh\nexec %s "$@"\n' "$(printf '%q ' "$@" "$tallix")" >"$scratch/bin/tallix"
    chmod +x "$scratch/bin/tallix"
fi

commands=()
expected=()
# One console block after another, its indentation (inside a list item)
# taken off every line.
read_examples() {
    local line fence='' indent=''
    while IFS= read -r line; do
        if [[ -z $fence ]]; then
            if [[ $line =~ ^(\ *)'```console'$ ]]; then
                fence=${BASH_REMATCH[1]}'```' indent=${BASH_REMATCH[1]}
            fi
        elif [[ $line == "$fence" ]]; then
            fence=''
        else
            line=${line#"$indent"}
            if [[ $line == '$ '* ]]; then
                commands+=("${line#'$ '}")
                expected+=('')
            elif ((${#commands[@]} > 0)); then
                expected[-1]+=$line$'\n'
            fi
        fi
    done
}
if [[ $readme == *.gz ]]; then
    read_examples < <(gzip -dc "$readme")
else
    read_examples <"$readme"
fi
((${#commands[@]} > 0)) || { echo "no console examples in $readme"; exit 1; }

# A listing's dates and times, and a terminal's view of the BEL.
as_compared() {
    tr -d '\a' | sed -E 's/[0-9]{4}-[0-9]{2}-[0-9]{2}/YYYY-MM-DD/g; s/[0-9]{2}:[0-9]{2}\.[0-9]{2}/hh:mm.ss/g'
}

# In a shell of the reader's defaults, without this script's options; the
# scratch directories that the examples make land under this run's own.
run_example() {
    set +uo pipefail
    eval "$1" >"$scratch/output" 2>&1 </dev/null
    set -uo pipefail
}

export PATH="$scratch/bin:$PATH" TMPDIR=$scratch/tmp
cd "$scratch/start" || exit 1
failures=0
for index in "${!commands[@]}"; do
    run_example "${commands[index]}"
    got=$(as_compared <"$scratch/output"; echo .)
    want=$(printf '%s' "${expected[index]}" | as_compared; echo .)
    if [[ $got != "$want" ]]; then
        printf '$ %s\nprinted:\n%sand the README shows:\n%s\n' "${commands[index]}" "${got%.}" "${want%.}"
        failures=1
    fi
done
echo "${#commands[@]} commands of the README's examples run"
exit "$failures"
