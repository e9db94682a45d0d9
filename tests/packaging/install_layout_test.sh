#!/usr/bin/env bash
# Installs a build into a scratch prefix and checks that it is a well-formed desktop program:
# exactly the expected files, a valid menu entry and AppStream metainfo that agree with each
# other and with the programs, icons of the sizes their folders claim, and manual pages that
# render cleanly and describe every command and option the programs offer.
# Usage: install_layout_test.sh BUILD_DIR
set -uo pipefail
build=${1:?usage: install_layout_test.sh BUILD_DIR}
# shellcheck source=tests/packaging/check.sh
source "$(dirname "$0")/check.sh"

app_id=com.orvanto.tagbench3
icon_sizes=(16 22 24 32 48 64 128 256)
programs=(tagbench tagbench-cli tagbench-sim)

prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

if ! "${CMAKE:-cmake}" --install "$build" --prefix "$prefix" >"$prefix.log" 2>&1; then
  cat "$prefix.log"
  rm -f "$prefix.log"
  echo "0 passed, 1 failed"
  exit 1
fi
rm -f "$prefix.log"

expected_files() {
  local program size
  for program in "${programs[@]}"; do
    echo "bin/$program"
    echo "share/man/man1/$program.1.gz"
  done
  echo "share/applications/$app_id.desktop"
  echo "share/metainfo/$app_id.metainfo.xml"
  echo "share/icons/hicolor/scalable/apps/$app_id.svg"
  echo "lib/systemd/system/tagbench-bridge@.service"
  echo "share/doc/tagbench/bridge.example.json"
  echo "share/doc/tagbench/copyright"
  for size in "${icon_sizes[@]}"; do
    echo "share/icons/hicolor/${size}x${size}/apps/$app_id.png"
  done
}
check "installs exactly the programs, menu entry, metainfo, icons, manual pages, bridge unit and docs" \
  same "$(expected_files | sort)" "$(cd "$prefix" && find . -type f -o -type l | sed 's|^\./||' | sort)"

desktop=$prefix/share/applications/$app_id.desktop
metainfo=$prefix/share/metainfo/$app_id.metainfo.xml
desktop_key() { sed -n "s/^$1=//p" "$desktop"; }

check "desktop-file-validate accepts the menu entry" quiet desktop-file-validate "$desktop"
check "appstreamcli validate accepts the metainfo" appstreamcli validate --no-net "$metainfo"
check "the menu entry starts an installed program" test -x "$prefix/bin/$(desktop_key Exec)"
check "the menu entry's icon is the installed icon" same "$app_id" "$(desktop_key Icon)"
check "the metainfo launches the menu entry" \
  grep -q "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" "$metainfo"
check "the metainfo's screenshots have captions" \
  same "$(grep -c '<screenshot[ >]' "$metainfo")" "$(grep -c '<caption>' "$metainfo")"

version=$("$prefix/bin/tagbench-cli" --version | sed -n 's/^tagbench-cli //p')
newest_release=$(grep -o -m1 '<release version="[^"]*"' "$metainfo" | cut -d'"' -f2)
check "the newest release notes are for the installed version" same "$version" "$newest_release"

for size in "${icon_sizes[@]}"; do
  check "the ${size}x${size} icon is a PNG of that size" \
    grep -q "PNG image data, $size x $size," \
    <(file "$prefix/share/icons/hicolor/${size}x${size}/apps/$app_id.png")
done

no_run_path() { ! readelf -d "$1" | grep -E 'RPATH|RUNPATH'; }
for program in "${programs[@]}"; do
  check "$program carries no run path into the build folder" no_run_path "$prefix/bin/$program"
done

# The pages as a reader sees them: wide enough that no heading or synopsis line is wrapped.
render() { LC_ALL=C.UTF-8 MANWIDTH=200 man --warnings -E ascii -l "$prefix/share/man/man1/$1.1.gz"; }
render_warnings() { render "$1" >/dev/null; }
for program in "${programs[@]}"; do
  check "the manual page of $program renders without warnings" quiet render_warnings "$program"
  check "the manual page of $program names it" grep -q "^ *$program - " <(render "$program" 2>/dev/null)
done

# Every command synopsis that tagbench-cli --help lists is a heading of its manual page.
cli_page=$(render tagbench-cli 2>/dev/null)
mapfile -t synopses < <("$prefix/bin/tagbench-cli" --help | sed -n '/Commands:$/,/^$/{s/^  //p}')
check "tagbench-cli --help lists commands" test "${#synopses[@]}" -gt 0
for synopsis in "${synopses[@]}"; do
  check "the tagbench-cli manual page describes: $synopsis" \
    grep -qxF "       $synopsis" <<<"$cli_page"
done

# The bridge's service, example and documentation agree with each other.
unit=$prefix/lib/systemd/system/tagbench-bridge@.service
example=$prefix/share/doc/tagbench/bridge.example.json
unit_verify() { SYSTEMD_LOG_LEVEL=err systemd-analyze verify --man=no "$unit" 2>&1 | grep -v -e 'tagbench-cli' -e '^$'; }
if command -v systemd-analyze >/dev/null; then
  check "systemd-analyze accepts the bridge unit" same "" "$(unit_verify)"
fi
check "the bridge unit runs the installed tagbench-cli bridge" \
  grep -q '^ExecStart=/usr/bin/tagbench-cli bridge --config /etc/tagbench/%i.json$' "$unit"
check "the bridge unit restarts on failure" grep -q '^Restart=on-failure$' "$unit"
for option in NoNewPrivileges ProtectSystem ProtectHome PrivateTmp DynamicUser; do
  check "the bridge unit is hardened with $option" grep -q "^$option=" "$unit"
done
check "the example bridge configuration is JSON" \
  python3 -c 'import json, sys; json.load(open(sys.argv[1]))' "$example"
mapfile -t example_keys < <(python3 -c 'import json,sys
c=json.load(open(sys.argv[1]))
keys=set(c)|set(c["broker"])|set(c["broker"]["qos"])
for r in c["readers"]: keys|=set(r)
print("\n".join(sorted(keys)))' "$example")
for key in "${example_keys[@]}"; do
  check "the tagbench-cli manual page names the configuration key $key" grep -qw -- "$key" <<<"$cli_page"
done
check "the copyright file is in the machine-readable format" \
  grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/$' \
  "$prefix/share/doc/tagbench/copyright"

# Every option that tagbench-sim --help lists is a heading of its manual page.
sim_page=$(render tagbench-sim 2>/dev/null)
mapfile -t sim_options < <("$prefix/bin/tagbench-sim" --help | grep -oE '^ +(-[a-z], )?--[a-z-]+' | grep -oE -- '--[a-z-]+')
check "tagbench-sim --help lists options" test "${#sim_options[@]}" -gt 0
for option in "${sim_options[@]}"; do
  check "the tagbench-sim manual page describes $option" \
    grep -qE -- "^       (-[a-z], )?$option( |$)" <<<"$sim_page"
done

finish_checks
