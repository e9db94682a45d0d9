#!/usr/bin/env bash
# Flags an include that points up or sideways between the layers under src/ (see HACKING.md,
# "Layers"): each layer names the folders its files may include; screens reach readers only
# through the services. Flags as well a namespace a layer may not open (a layer opens its own,
# and those it may include for forward declarations).
# Usage: scripts/check-layers.sh
set -euo pipefail
cd "$(dirname "$0")/.."
declare -A allowed=(
  [rfid]="rfid"
  [device]="device"
  [reader]="reader device rfid"
  [services]="services reader device rfid"
  [ui]="ui services device rfid"
  [app]="app ui services reader device rfid"
)
found=0
# check WHAT LINE-PATTERN TARGET-SED: every line of a layer's files that matches LINE-PATTERN
# must name, through TARGET-SED, a layer the layer may use.
check() {
  local what=$1 pattern=$2 target_sed=$3 layer file line text target
  for layer in "${!allowed[@]}"; do
    [ -d "src/$layer" ] || continue
    while IFS=: read -r file line text; do
      target=$(sed -E "$target_sed" <<<"$text")
      case " ${allowed[$layer]} " in
        *" $target "*) ;;
        *) echo "$file:$line: $layer may not $what $target: $text"; found=1 ;;
      esac
    done < <(grep -rnE --include='*.cpp' --include='*.h' "$pattern" "src/$layer" || true)
  done
}
check include '^#include "[a-z_]+/' 's/^#include "([a-z_]+)\/.*/\1/'
check "open namespace" '^namespace tagbench' 's/^namespace tagbench::([a-z_]+).*/\1/'
exit $found
