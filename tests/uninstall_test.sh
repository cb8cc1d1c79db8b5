#!/usr/bin/env bash
# uninstall_test.sh CMAKE BUILD_DIR
#
# Installs the build into a scratch prefix in which two of the directories
# that the install writes into are there already, empty, as a shell's
# package leaves them (zsh's site-functions, bash-completion's
# completions), then uninstalls: every installed file must be gone, and so
# must every directory that the install made, but those two and the ones
# above them must still be there.
set -euo pipefail

cmake=$1 build_dir=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
prefix=$scratch/prefix
there_before=(share/zsh/site-functions share/bash-completion/completions)

fail() {
    echo "uninstall test: $*" >&2
    exit 1
}

# Everything under the prefix, one path a line, directories with a slash.
contents() {
    (cd "$prefix" && find . -mindepth 1 \( -type d -printf '%P/\n' -o -printf '%P\n' \) | LC_ALL=C sort)
}

for directory in "${there_before[@]}"; do
    mkdir -p "$prefix/$directory"
done
before=$(contents)

# The manifest of an install of this build tree, so that this run tells its
# own files from those of an install that someone made from it.
"$cmake" --install "$build_dir" --prefix "$prefix" >"$scratch/install.log" ||
    fail "the install failed:"$'\n'"$(cat "$scratch/install.log")"
mapfile -t installed < <(sed -n "s|^$prefix/||p" "$build_dir/install_manifest.txt")
((${#installed[@]} > 0)) || fail "the install wrote no file"
for file in "${installed[@]}"; do
    [[ -f $prefix/$file ]] || fail "$file was not installed"
done

"$cmake" --install "$build_dir" --prefix "$prefix" --component uninstall >"$scratch/uninstall.log" ||
    fail "the uninstall failed:"$'\n'"$(cat "$scratch/uninstall.log")"
for file in "${installed[@]}"; do
    [[ ! -e $prefix/$file ]] || fail "$file is still there"
done
after=$(contents)
[[ $after == "$before" ]] ||
    fail "after the uninstall the prefix holds"$'\n'"$after"$'\n'"instead of what it held before:"$'\n'"$before"
echo "uninstall test: ${#installed[@]} files installed and removed, ${#there_before[@]} directories kept"
