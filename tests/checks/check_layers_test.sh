#!/usr/bin/env bash
# The layer check against includes planted in a copy of src/: every spelling of an include that
# reaches a layer it may not (quotes, angle brackets, spaces around '#', paths relative to the
# file, '..' inside a path, a path leaving src/) is reported with its line, and the allowed
# spellings next to them are not.
# Usage: check_layers_test.sh SOURCE_DIR
set -uo pipefail
source_dir=${1:?usage: check_layers_test.sh SOURCE_DIR}
# shellcheck source=tests/packaging/check.sh
source "$source_dir/tests/packaging/check.sh"

copy=$(mktemp -d)
trap 'rm -rf "$copy"' EXIT
mkdir -p "$copy/scripts"
cp "$source_dir/scripts/check-layers.sh" "$copy/scripts/"
cp -r "$source_dir/src" "$copy/"

check "the unchanged tree passes" bash "$copy/scripts/check-layers.sh" "$copy"

# FILE|LINE|REPORTED: LINE appended to src/FILE, and whether the check must report it.
cases=(
  'reader/reader.cpp|#include "ui/main_window.h"|yes'
  'reader/reader.cpp|#include <ui/main_window.h>|yes'
  'reader/reader.cpp|  #  include "services/registry.h"|yes'
  'reader/reader.cpp|#include "../ui/main_window.h"|yes'
  'reader/reader.cpp|#include <../services/registry.h>|yes'
  'reader/reader.cpp|#include "rfid/../ui/main_window.h"|yes'
  'reader/reader.cpp|#include "../../tools/cli/main.cpp"|yes'
  'services/inventory/inventory_notifier.cpp|#include "../../ui/main_window.h"|yes'
  'ui/main_window.cpp|#include "reader/reader.h"|yes'
  'rfid/tagbench_error.cpp|namespace tagbench::device {|yes'
  'rfid/tagbench_error.cpp|namespace tagbench {|yes'
  'reader/reader.cpp|#include "device/generic_device.h"|no'
  'reader/reader.cpp|#include <rfid/tagbench_error.h>|no'
  'reader/reader.cpp|#include "../device/generic_device.h"|no'
  'reader/reader.cpp|#include "./reader.h"|no'
  'services/inventory/inventory_notifier.cpp|#include "../csv/atomic_file_writer.h"|no'
  'reader/reader.cpp|#include <QString>|no'
  'reader/reader.cpp|#include <qcoro/qcorotask.h>|no'
)
for entry in "${cases[@]}"; do
  IFS='|' read -r file text reported <<<"$entry"
  target="$copy/src/$file"
  cp "$target" "$copy/original"
  echo "$text" >>"$target"
  line=$(wc -l <"$target")
  output=$(bash "$copy/scripts/check-layers.sh" "$copy" 2>&1)
  status=$?
  if [ "$reported" = yes ]; then
    check "reported, exit 1: $text (in $file)" \
      same "src/$file:$line: 1" "$(grep -o "^src/$file:$line: " <<<"$output")$status"
  else
    check "passes: $text (in $file)" same "0 ''" "$status '$output'"
  fi
  mv "$copy/original" "$target"
done

finish_checks
