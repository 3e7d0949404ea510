#!/usr/bin/env bash
# Prints the notices of the libraries a static r40 carries inside it: the Debian copyright file
# of each package that holds one of the archives linked in (the C library, the C++ library and
# GCC runtime of the compiler, the terminal library), then the full text of each common licence
# those files refer to. The build writes it beside the static binary as r40-notices.txt.
#
#   tools/static-notices.sh OUT CXX ARCHIVE...
set -euo pipefail
out=${1:?usage: static-notices.sh OUT CXX ARCHIVE...}
cxx=${2:?usage: static-notices.sh OUT CXX ARCHIVE...}
shift 2
archives=("$@")
for lib in libc.a libm.a libstdc++.a libgcc.a libgcc_eh.a; do
  archives+=("$("$cxx" -print-file-name="$lib")")
done
command -v dpkg-query >/dev/null || {
  echo "static-notices.sh: dpkg-query is needed to find the notices of ${archives[*]}" >&2
  exit 1
}

packages=()
for a in "${archives[@]}"; do
  [ -e "$a" ] || continue
  pkg=$(dpkg-query -S "$(realpath "$a")" 2>/dev/null | head -n 1 | cut -d: -f1) || true
  [ -n "$pkg" ] || { echo "static-notices.sh: no package holds $a" >&2; exit 1; }
  packages+=("$pkg")
done
mapfile -t packages < <(printf '%s\n' "${packages[@]}" | sort -u)

exec >"$out.tmp"
trap 'rm -f "$out.tmp"' EXIT
echo "Notices of the libraries built into this standalone r40 binary"
echo
echo "r40 itself: Copyright the r40 developers. All rights reserved."
echo "Built in: ${packages[*]} (Debian packages of the build machine)."
licences=()
shown=" "
for pkg in "${packages[@]}"; do
  file=/usr/share/doc/$pkg/copyright
  [ -f "$file" ] || { echo "static-notices.sh: no $file" >&2; exit 1; }
  # Packages built from one source share one file.
  real=$(realpath "$file")
  case $shown in *" $real "*) continue ;; esac
  shown+="$real "
  echo
  echo "======================================================================"
  echo "$pkg"
  echo "======================================================================"
  cat "$file"
  mapfile -t -O "${#licences[@]}" licences < <(grep -o '/usr/share/common-licenses/[A-Za-z0-9.+-]*' "$file" || true)
done
for licence in $(printf '%s\n' "${licences[@]}" | sed 's/[.]$//' | sort -u); do
  [ -f "$licence" ] || continue
  real=$(realpath "$licence")
  case $shown in *" $real "*) continue ;; esac
  shown+="$real "
  echo
  echo "======================================================================"
  echo "${real##*/}"
  echo "======================================================================"
  cat "$licence"
done
mv "$out.tmp" "$out"
