#!/usr/bin/env bash
# The project's whole test run: installs what is missing, builds every preset, runs the native
# suite (plain and with sanitizers; the 7z library's tests also with the thread sanitizer), the
# Windows suites under Wine (the 64-bit build under 64-bit Wine, the shipping 32-bit build under
# 32-bit Wine in a 64-bit prefix, with every end-to-end journey) and the fuzz targets for a
# bounded time. Ends non-zero when anything fails. Every Wine server and X display it started is
# stopped before it ends, however it ends.
set -uo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
. scripts/wine-env.sh

bash scripts/install-deps.sh || exit 1

# The Windows suites click and type into their own Xvfb, never into a display of the user's.
unset DISPLAY

stop_wine() {
  [ -d "$root/build/$1/wine" ] || return 0
  ( vx_wine_setup "$root/build/$1/wine"; vx_stop_session )
}
trap 'stop_wine windows-x64; stop_wine windows-x86' EXIT

presets=(native native-asan native-tsan windows-x64 windows-x86 fuzz)
failed_steps=()
total_passed=0
total_failed=0

step() {
  local name=$1; shift
  echo "=== $name"
  local start=$SECONDS
  if "$@"; then
    echo "=== $name: ok ($((SECONDS - start)) s)"
  else
    echo "=== $name: FAILED ($((SECONDS - start)) s)"
    failed_steps+=("$name")
  fi
}

run_ctest() {
  local preset=$1 log
  log=$(mktemp)
  ctest --preset "$preset" 2>&1 | tee "$log"
  local rc=${PIPESTATUS[0]}
  # "N% tests passed, F tests failed out of T"
  local line
  line=$(grep -E 'tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -n 1)
  if [ -n "$line" ]; then
    local f t
    f=$(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\1/' <<<"$line")
    t=$(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\2/' <<<"$line")
    total_failed=$((total_failed + f))
    total_passed=$((total_passed + t - f))
  fi
  rm -f "$log"
  # skinbench's table of paint figures, which its passing test does not print: from CTest's log.
  local last=build/$preset/Testing/Temporary/LastTest.log
  if [ -f "$last" ] && grep -q ' Testing: skinbench$' "$last"; then
    echo "--- skinbench, $preset build:"
    awk '/ Testing: skinbench$/ {on = 1} on && /^<end of output>/ {exit}
         on && body {print} on && /^Output:/ {getline; body = 1}' "$last"
  fi
  return "$rc"
}

# The coverage each fuzz target's seeds reach, one line a target: passing tests print nothing, so
# the lines come from CTest's log.
print_seed_coverage() {
  local last=build/fuzz/Testing/Temporary/LastTest.log
  [ -f "$last" ] && grep -h '^seed coverage: ' "$last"
  return 0
}

for p in "${presets[@]}"; do
  step "configure $p" cmake --preset "$p"
  step "build $p" cmake --build --preset "$p"
done
can_run_32bit=1
if ! why=$(bash scripts/probe-32bit.sh); then
  can_run_32bit=0
fi
for p in "${presets[@]}"; do
  if [ "$p" = windows-x86 ] && [ "$can_run_32bit" = 0 ]; then
    echo "=== test windows-x86: not run"
    continue
  fi
  step "test $p" run_ctest "$p"
  case $p in
    windows-*) stop_wine "$p" ;;
    fuzz) print_seed_coverage ;;
  esac
done

echo
if [ "$can_run_32bit" = 0 ]; then
  echo "the windows-x86 suite (the shipping installer and its journeys) was not run: $why"
fi
if [ ${#failed_steps[@]} -gt 0 ]; then
  echo "failed steps: ${failed_steps[*]}"
fi
echo "${total_passed} passed, ${total_failed} failed"
[ ${#failed_steps[@]} -eq 0 ] && [ "$total_failed" -eq 0 ]
