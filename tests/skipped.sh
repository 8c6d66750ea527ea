#!/bin/bash
# Names every test of the last ctest run that was skipped, grouped by the
# reason it gave: ctest itself lists skipped tests without their reasons.
# ctest runs this after the tests (CTestCustom.cmake in the build directory
# $1), before it moves the run's log from LastTest.log.tmp to LastTest.log.
# It never fails the run.
log=$1/Testing/Temporary/LastTest.log
[[ -r $log.tmp ]] && log=$log.tmp
[[ -r $log ]] || exit 0

# A GoogleTest test is skipped when ctest found its skip expression; its
# reason is what GoogleTest prints between "FILE:LINE: Skipped" and
# "[  SKIPPED ]". ctest logs a script that exits with its skip code as
# passed, so a script counts as skipped when the last line it printed
# begins with "SKIPPED: " or "skipped: ", the convention here; the rest of
# that line is its reason.
skips=$(LC_ALL=C awk '
  /^[0-9]+\/[0-9]+ Testing: / {
    name = $0
    sub(/^[0-9]+\/[0-9]+ Testing: /, "", name)
    sub(/  # .*/, "", name)
    reason = ""; in_reason = 0; skipped = 0; in_output = 0; last = ""
    next
  }
  /^Output:$/ { in_output = 1; next }
  /^<end of output>$/ {
    in_output = 0; in_reason = 0
    if (reason == "" && tolower(substr(last, 1, 9)) == "skipped: ") {
      reason = substr(last, 10); skipped = 1
    }
    next
  }
  !in_output { if (/^Skip regular expression found in output/) skipped = 1 }
  in_output && /^-+$/ && last == "" { next }
  in_output && NF { last = $0 }
  in_output && /^\[  SKIPPED \] / { in_reason = 0; next }
  in_output && in_reason && NF { reason = reason (reason == "" ? "" : " ") $0; next }
  in_output && /: Skipped$/ { in_reason = 1; next }
  /^"[^"]*" end time: / && skipped {
    print (reason == "" ? "(no reason given)" : reason) "\t" name
    skipped = 0
  }
' "$log" | LC_ALL=C sort)
[[ -n $skips ]] || exit 0

total=$(wc -l <<<"$skips")
printf '\n%d test%s skipped, by reason:\n' "$total" "$([[ $total == 1 ]] || echo s)"
LC_ALL=C awk -F '\t' '
  $1 != reason { reason = $1; print "  " $1 ":" }
  { print "    " $2 }
' <<<"$skips"
exit 0
