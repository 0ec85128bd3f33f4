#!/usr/bin/env bash
# Checks that the third-party notices of the Windows programs name everything
# of others that their static link took code from:
#
#   tools/check-notices.sh NOTICES LINK_MAP...
#
# The list comes from the linker's maps (-Wl,-Map): each library or object
# file of the toolchain that gave the program code, and the Debian package it
# came with. Import libraries, whose members only point at a DLL of Windows,
# give no code and need no notice. Prints what it found; fails naming each
# file or package that NOTICES leaves out.
set -euo pipefail

if (($# < 2)); then
  echo "usage: $0 NOTICES LINK_MAP..." >&2
  exit 2
fi
notices=$1
shift

# "file member" for every archive member the link took, and "file -" for
# every object file it loaded whole; only files of the system, not the
# build's own.
linked() {
  awk '
    /^Archive member included/ { members = 1; next }
    /^(Discarded input sections|Memory Configuration|Allocating common symbols)/ { members = 0 }
    members && match($0, /^\/[^ (]+\([^)]+\)/) {
      entry = substr($0, 1, RLENGTH - 1)
      split(entry, parts, "(")
      print parts[1], parts[2]
    }
    /^LOAD \/.*\.o$/ { print $2, "-" }
  ' "$@"
}

# A member that dlltool made for an import library: libNAMEh.o, libNAMEt.o
# or libNAMEsNNNNN.o.
import_stub() { # archive member
  local base
  base=$(basename "$1" .a)
  [[ "$2" =~ ^${base//+/\\+}(h|t|s[0-9]+)\.o$ ]]
}

declare -A code=()
while read -r file member; do
  if [ "$member" = - ] || ! import_stub "$file" "$member"; then
    code[$(realpath "$file")]=1
  fi
done < <(linked "$@" | sort -u)

if ((${#code[@]} == 0)); then
  echo "check-notices: the link maps name no library of the toolchain" >&2
  exit 1
fi

missing=0
for file in $(printf '%s\n' "${!code[@]}" | sort); do
  package=$(dpkg-query -S "$file" 2>/dev/null | head -n1 | cut -d: -f1) || true
  echo "linked: $(basename "$file") from ${package:-no package}"
  if ! grep -qF -- "$(basename "$file")" "$notices"; then
    echo "check-notices: $notices does not name $(basename "$file") ($file)" >&2
    missing=1
  fi
  if [ -z "$package" ]; then
    echo "check-notices: no Debian package holds $file" >&2
    missing=1
  elif ! grep -qF -- "$package" "$notices"; then
    echo "check-notices: $notices does not name the package $package ($file)" >&2
    missing=1
  fi
done
exit "$missing"
