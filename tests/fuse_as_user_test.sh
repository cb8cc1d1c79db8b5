#!/usr/bin/env bash
# fuse_as_user_test.sh BUILD_DIR END_TO_END_TESTS TEST_NAME
#
# Runs one FUSE test of END_TO_END_TESTS as an unprivileged user (uid and
# gid 65534), as a user runs the tests: the test file system is then
# mounted and unmounted through the setuid fusermount3, a path that a test
# run as root, as CI runs, never takes. A user needs a /dev/fuse open to
# everyone, as udev makes it; where this machine's is not, the run makes its
# own in a mount namespace of its own, so the machine's device keeps its
# mode, and every mount made there goes with the namespace however the run
# ends. A build tree below a directory that the user may not enter, such
# as root's home, is made reachable there the same way. Inside, it also
# checks that the test left no mount behind. Where it cannot run, it says
# why in GoogleTest's words, which ctest counts as a skip.
set -uo pipefail

skip()
{
    printf 'Skipped\n%s\n\n[  SKIPPED ] %s as an unprivileged user\n' "$1" "$test_name"
    exit 0
}
as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)

# In this namespace only: every directory on the way to build_dir that the
# user may not enter is covered by a tmpfs that holds nothing but the next
# step of the way, bound back from where it was.
open_way_to()
{
    local build_dir=$1 stash=$2 at=/ step
    local -a steps
    IFS=/ read -ra steps <<<"${build_dir#/}"
    for step in "${steps[@]}"; do
        [[ -n $step ]] || continue
        if ! "${as_user[@]}" test -x "$at"; then
            mkdir "$stash/$step" &&
                mount --bind "${at%/}/$step" "$stash/$step" &&
                mount -t tmpfs -o mode=0755 tallix-fuse-way "$at" &&
                mkdir "${at%/}/$step" &&
                mount --bind "$stash/$step" "${at%/}/$step" || return 1
            stash=$stash/$step.next
            mkdir "$stash" || return 1
        fi
        at=${at%/}/$step
    done
}

if [[ $1 == --in-namespace ]]; then
    build_dir=$2 binary=$3 test_name=$4 device_dir=$5
    mount -t tmpfs -o mode=0755 tallix-fuse-device "$device_dir" || skip "no tmpfs can be mounted in a mount namespace here"
    if ! { mkdir "$device_dir/way" && open_way_to "$build_dir" "$device_dir/way"; }; then
        skip "the way to $build_dir cannot be opened to uid 65534 here"
    fi
    "${as_user[@]}" test -x "$binary" || skip "uid 65534 cannot reach $binary: build in a directory that everyone may enter"
    read -r major minor < <(stat -c '%t %T' /dev/fuse)
    if ! { mknod -m 0666 "$device_dir/fuse" c $((16#$major)) $((16#$minor)) &&
        mount --bind "$device_dir/fuse" /dev/fuse; }; then
        skip "no /dev/fuse open to everyone can be made here"
    fi
    # The namespace began with a copy of the machine's mounts, those of tests
    # running beside this one included, and sees none made outside since:
    # a mount that is there after the test and was not before is the test's.
    fuse_mounts() { findmnt -rn -t fuse.fixed_times_fs -o TARGET | sort; }
    before=$(fuse_mounts)
    # ctest's working directory may lie where the user cannot enter.
    cd /
    "${as_user[@]}" "$binary" --gtest_filter="$test_name"
    status=$?
    left=$(comm -13 <(echo "$before") <(fuse_mounts))
    if [[ -n $left ]]; then
        echo "a mount was left behind: $left"
        exit 1
    fi
    exit "$status"
fi

build_dir=$1 binary=$2 test_name=$3
((EUID == 0)) || skip "not run as root: the end-to-end tests run it as this user already"
[[ -c /dev/fuse ]] || skip "no /dev/fuse here"
command -v fusermount3 >/dev/null || skip "no fusermount3 here (Debian's package fuse3)"
# Mounts made in a namespace whose mounts are not private could reach the
# machine's; in a chroot whose root is no mount point, they cannot be made so.
unshare --mount --propagation private true 2>/dev/null ||
    skip "no mount namespace of private mounts can be made here (in a chroot, its root must be a mount point)"
device_dir=$(mktemp -d)
trap 'rmdir "$device_dir"' EXIT
unshare --mount --propagation private bash "$0" --in-namespace "$build_dir" "$binary" "$test_name" "$device_dir"
