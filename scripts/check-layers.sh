#!/usr/bin/env bash
# Flags an include that points up or sideways between the layers under src/ (see HACKING.md,
# "Layers"): each layer names the folders its files may include; screens reach readers only
# through the services. Flags as well a namespace a layer may not open.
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
for layer in "${!allowed[@]}"; do
  [ -d "src/$layer" ] || continue
  while IFS=: read -r file line text; do
    target=$(sed -E 's/^#include "([a-z_]+)\/.*/\1/' <<<"$text")
    case " ${allowed[$layer]} " in
      *" $target "*) ;;
      *) echo "$file:$line: $layer may not include $target: $text"; found=1 ;;
    esac
  done < <(grep -rnE --include='*.cpp' --include='*.h' '^#include "[a-z_]+/' "src/$layer" || true)
done
# A layer's files open their own namespace, or one they may include (forward declarations).
for layer in "${!allowed[@]}"; do
  [ -d "src/$layer" ] || continue
  while IFS=: read -r file line text; do
    target=$(sed -E 's/^namespace tagbench::([a-z_]+).*/\1/' <<<"$text")
    case " ${allowed[$layer]} " in
      *" $target "*) ;;
      *) echo "$file:$line: $layer may not open namespace $target: $text"; found=1 ;;
    esac
  done < <(grep -rnE --include='*.cpp' --include='*.h' '^namespace tagbench' "src/$layer" || true)
done
exit $found
