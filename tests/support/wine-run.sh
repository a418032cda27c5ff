#!/usr/bin/env bash
# Runs a Windows program under Wine on the test desktop (see test-env.sh).
set -euo pipefail
build=${VANTREL_BUILD:-}
state=$build/test-env${VANTREL_DESKTOP:+-$VANTREL_DESKTOP}
if [ -n "$build" ] && [ -f "$state" ]; then
  # shellcheck disable=SC1090
  . "$state"
else
  # shellcheck disable=SC1091
  . "$(dirname "$0")/../../tools/wine-arch.sh"
  vantrel_wine_env "${VANTREL_ARCH:-win32}"
fi
exec wine "$@"
