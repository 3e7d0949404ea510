#!/usr/bin/env bash
# Installs the Debian packages that one kind of work needs and this machine lacks:
#   tools/bootstrap.sh [build]   building and running r40 (./run.sh)
#   tools/bootstrap.sh test      building and running every test (./test.sh)
#   tools/bootstrap.sh deb       building the Debian package (tools/deb.sh)
# A package counts as there only when dpkg has it installed (one that was removed but not
# purged does not). Run as root it installs what is missing with apt-get, as another user with
# sudo; without either it names the packages and the command, and exits 1.
set -euo pipefail
set_name=${1:-build}
build=(g++ cmake make pkg-config libncurses-dev ncurses-base)
case $set_name in
  build) want=("${build[@]}") ;;
  test) want=("${build[@]}" libgtest-dev libgmock-dev libbenchmark-dev tmux clang libclang-rt-dev bsdutils
              dpkg-dev binutils lintian man-db groff-base zsh) ;;
  deb) want=("${build[@]}" dpkg-dev binutils) ;;
  *) echo "usage: tools/bootstrap.sh [build|test|deb]" >&2; exit 2 ;;
esac

if ! command -v dpkg-query >/dev/null; then
  echo "bootstrap.sh: not a Debian system; make sure these (or their equivalents) are installed: ${want[*]}" >&2
  exit 0
fi
need=()
for pkg in "${want[@]}"; do
  [ "$(dpkg-query -W -f='${db:Status-Status}' "$pkg" 2>/dev/null)" = installed ] || need+=("$pkg")
done
[ ${#need[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  as_root=()
elif command -v sudo >/dev/null; then
  as_root=(sudo)
else
  echo "missing: ${need[*]}"
  echo "run as root: apt-get install -y ${need[*]}"
  exit 1
fi
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${need[@]}"
