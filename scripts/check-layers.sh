#!/usr/bin/env bash
# Flags an include that points up or sideways between the layers under src/ (see HACKING.md,
# "Layers"): each layer names the folders its files may include; screens reach readers only
# through the services. Every spelling of an include counts: quotes or angle brackets, spaces
# around the '#', paths relative to the including file ("../ui/x.h") or with '..' inside
# ("rfid/../ui/x.h"); a relative path that leaves src/ is flagged too. Flags as well a namespace
# a layer may not open (a layer opens its own, and those it may include for forward
# declarations).
# Usage: scripts/check-layers.sh [ROOT]   (ROOT: a copy of the tree, by default this one)
set -euo pipefail
cd "${1:-$(dirname "$0")/..}"
declare -A allowed=(
  [rfid]="rfid"
  [device]="device"
  [reader]="reader device rfid"
  [services]="services reader device rfid"
  [ui]="ui services device rfid"
  [app]="app ui services reader device rfid"
)
found=0

# normalize PATH: PATH with its '.' and '..' parts resolved, in $normalized; a '..' above the
# start is kept, so that a path leaving the tree stays visible as such.
normalize() {
  local part
  local -a parts=() kept=()
  IFS=/ read -ra parts <<<"$1"
  for part in "${parts[@]}"; do
    case $part in
      '' | .) ;;
      ..)
        if [ ${#kept[@]} -gt 0 ] && [ "${kept[-1]}" != .. ]; then
          unset 'kept[-1]'
        else
          kept+=(..)
        fi
        ;;
      *) kept+=("$part") ;;
    esac
  done
  local IFS=/
  normalized="${kept[*]}"
}

# The file an include names, as the compiler finds it: a quoted name beside the including file
# first, then below src/ (the one include folder of the libraries).
include_re='^[[:space:]]*#[[:space:]]*include[[:space:]]*([<"])([^>"]+)[>"]'
for layer in "${!allowed[@]}"; do
  [ -d "src/$layer" ] || continue
  while IFS=: read -r file line text; do
    [[ $text =~ $include_re ]] || continue
    quote=${BASH_REMATCH[1]} name=${BASH_REMATCH[2]}
    normalize "${file%/*}/$name"
    if [ "$quote" != '"' ] || [ ! -e "$normalized" ]; then
      case $name in
        ./* | ../*) ;;  # relative to the including file only
        *) normalize "src/$name" ;;
      esac
    fi
    case $normalized in
      src/*/*) target=${normalized#src/} target=${target%%/*} ;;
      src/*) continue ;;  # a system or library header (<QString>) as seen from src/
      *) echo "$file:$line: $layer may not include a file outside src/: $text"; found=1; continue ;;
    esac
    [ -n "${allowed[$target]+set}" ] || continue  # <qcoro/qcorotask.h>, <nlohmann/json.hpp>
    case " ${allowed[$layer]} " in
      *" $target "*) ;;
      *) echo "$file:$line: $layer may not include $target: $text"; found=1 ;;
    esac
  done < <(grep -rnE --include='*.cpp' --include='*.h' '^[[:space:]]*#[[:space:]]*include' \
             "src/$layer" || true)
  while IFS=: read -r file line text; do
    target=tagbench  # the bare namespace belongs to no layer
    if [[ $text =~ ^[[:space:]]*namespace\ tagbench::([a-z_]+) ]]; then
      target=${BASH_REMATCH[1]}
    fi
    case " ${allowed[$layer]} " in
      *" $target "*) ;;
      *) echo "$file:$line: $layer may not open namespace $target: $text"; found=1 ;;
    esac
  done < <(grep -rnE --include='*.cpp' --include='*.h' '^[[:space:]]*namespace tagbench' \
             "src/$layer" || true)
done
exit $found
