#!/usr/bin/env bash
# skip_reasons.sh LAST_TEST_LOG
#
# Prints why each test of the last ctest run was skipped, which ctest itself
# shows only with -V. ctest runs it after the tests (CTEST_CUSTOM_POST_TEST).
# A test says why in GoogleTest's words: a line ending in "Skipped", then
# the reason, up to a blank line or GoogleTest's "[  SKIPPED ]".
set -euo pipefail
# While the post-test command runs, ctest is still writing the run's log
# under a temporary name, which it moves into place once it has finished.
log=$1
[[ -e $log.tmp ]] && log=$log.tmp
[[ -r $log ]] || exit 0
awk '
    /^[0-9]+\/[0-9]+ Testing: / { name = substr($0, index($0, ": ") + 2); reason = ""; taking = 0; next }
    taking && (/^$/ || /^\[  SKIPPED \]/ || /^<end of output>$/) { taking = 0 }
    taking { reason = reason (reason == "" ? "" : " ") $0; next }
    /(^|: )Skipped$/ { taking = 1; next }
    /^Skip regular expression found in output/ {
        if (!shown++) print "Why the skipped tests did not run:"
        print "\t" name ": " (reason == "" ? "(no reason given)" : reason)
    }
' "$log"
