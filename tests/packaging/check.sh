# shellcheck shell=bash
# Shared by the packaging tests: named checks that go on after a failure and a closing count.
# Sourced, not run.

checks_passed=0
checks_failed=0

# check NAME COMMAND...: runs COMMAND; its output is shown only when it fails.
check() {
  local name=$1 output
  shift
  if output=$("$@" 2>&1); then
    checks_passed=$((checks_passed + 1))
    echo "ok    $name"
  else
    checks_failed=$((checks_failed + 1))
    echo "FAIL  $name"
    [ -z "$output" ] || printf '%s\n' "$output" | sed 's/^/      /'
  fi
}

# Ends the script with the count; non-zero when any check failed.
finish_checks() {
  echo "$checks_passed passed, $checks_failed failed"
  [ "$checks_failed" -eq 0 ]
}

# same EXPECTED ACTUAL: equal texts, or both shown.
same() {
  [ "$1" == "$2" ] && return 0
  printf 'expected:\n%s\nactual:\n%s\n' "$1" "$2"
  return 1
}

# Quiet: no output at all from COMMAND, which must also succeed.
quiet() {
  local output
  output=$("$@" 2>&1) || { printf '%s\n' "$output"; return 1; }
  [ -z "$output" ] || { printf '%s\n' "$output"; return 1; }
}
