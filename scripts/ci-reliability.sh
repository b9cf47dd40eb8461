#!/usr/bin/env bash
# The reliability runs, after the normal build and tests:
#   sanitize  the whole test suite built by clang with AddressSanitizer and
#             UndefinedBehaviorSanitizer; any finding fails the run
#   fuzz      every fuzz target for FUZZ_SECONDS (default 30) each, all at
#             once; any crash or broken invariant fails the run
#   all       both (the default)
# SANITIZE_BUILD names the build tree (default build-sanitize).
set -euo pipefail
cd "$(dirname "$0")/.."
what=${1:-all}
build=${SANITIZE_BUILD:-build-sanitize}
seconds=${FUZZ_SECONDS:-30}

bash scripts/setup.sh
flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
       -DTAGWISE_SANITIZE=ON -DTAGWISE_FUZZ=ON)
cmake -S . -B "$build" -G Ninja "${flags[@]}" >/dev/null
cmake --build "$build" --parallel

# Leak checks stay on, for the window's tests too: none of them leaks.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export QT_QPA_PLATFORM=offscreen

if [ "$what" = sanitize ] || [ "$what" = all ]; then
  echo "== the test suite under AddressSanitizer and UndefinedBehaviorSanitizer"
  # Two window tests stay out: main_window_test answers modal boxes on a
  # schedule that the slower instrumented build misses (it then waits for
  # its timeout), and real_window drives a real X server; both run in the
  # normal build.
  (cd "$build" && ctest --output-on-failure --parallel "$(nproc)" \
     -E '^shell\.(main_window_test|real_window)$')
fi
if [ "$what" = fuzz ] || [ "$what" = all ]; then
  echo "== fuzz targets, ${seconds} s each"
  bash scripts/fuzz.sh "$build" "$seconds"
fi
