#!/usr/bin/env bash
# Runs a Windows program under Wine on the test desktop (see test-env.sh).
set -euo pipefail
build=${VANTREL_BUILD:-}
if [ -n "$build" ] && [ -f "$build/test-env" ]; then
  # shellcheck disable=SC1090
  . "$build/test-env"
else
  export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
fi
exec wine "$@"
