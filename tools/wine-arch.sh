# Which Windows build of Vantrel this machine runs under Wine, and the Wine
# set-up for each build. Sourced by the run, test and bench scripts.
#
#   vantrel_pick_arch        sets VANTREL_ARCH (win32 or win64) and VANTREL_ARCH_WHY
#   vantrel_wine_env ARCH    exports what Wine needs to run that build's programs
#
# The i686 build is the product and runs wherever this machine executes 32-bit
# programs. Some x86_64 kernels do not (Wine's 32-bit loader fails with "Exec
# format error"); there the x86_64 build runs under wine64, in a 64-bit prefix.
# VANTREL_WINE64=1 takes the 64-bit path on any machine.

vantrel_tools_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

vantrel_pick_arch() {
  if [ -n "${VANTREL_WINE64:-}" ] && [ "${VANTREL_WINE64}" != 0 ]; then
    VANTREL_ARCH=win64
    VANTREL_ARCH_WHY="VANTREL_WINE64 is set"
  elif /usr/lib/wine/wine --version >/dev/null 2>&1; then
    VANTREL_ARCH=win32
    VANTREL_ARCH_WHY="this machine executes 32-bit programs"
  else
    VANTREL_ARCH=win64
    VANTREL_ARCH_WHY="this machine does not execute 32-bit programs (Wine's 32-bit loader does not start)"
  fi
}

# Prints the export lines for ARCH, so that they can also be written to a file.
vantrel_wine_exports() {
  echo 'export WINEDEBUG=-all'
  echo 'export WINEDLLOVERRIDES="mscoree,mshtml="'
  if [ "$1" = win64 ]; then
    # /usr/bin/wine prefers the 32-bit loader whenever it is installed; the
    # shims make wine, wineboot, winepath and friends use wine64.
    echo 'export WINEARCH=win64'
    echo 'export WINELOADER=/usr/lib/wine/wine64'
    echo "export PATH=$vantrel_tools_dir/wine64:\$PATH"
  else
    echo 'export WINEARCH=win32'
  fi
}

vantrel_wine_env() {
  eval "$(vantrel_wine_exports "$1")"
}
