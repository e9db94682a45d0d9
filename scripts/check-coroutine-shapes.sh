#!/usr/bin/env bash
# Flags the co_await shapes that g++ 12 miscompiles (see HACKING.md, "Coroutines"):
#  1. &&, || or ?: in a statement that awaits (g++ 12 evaluates a co_await even in an operand
#     that is skipped, e.g. `co_return p && co_await p->f()` calls f on a null p, and destroys a
#     temporary made in a branch of ?: twice, e.g. `co_await set(on ? a.arg(1) : b)`);
#  2. co_await in the condition of if, while or switch (g++ 12 resumes the condition's freed
#     task when the body returns);
#  3. a lambda that captures by value (other than `this`) written into a statement that awaits
#     (g++ 12 destroys its captures twice);
#  4. a hand-written awaiter that may be destroyed twice (g++ 12 destroys a temporary awaiter
#     twice): every type with an await_suspend is static_assert'ed trivially destructible in the
#     same file, or marked "Not trivially destructible: awaited by name only".
# Usage: scripts/check-coroutine-shapes.sh [DIR...]   (default: src tools tests bench fuzz)
set -euo pipefail
cd "$(dirname "$0")/.."
dirs=("$@")
[ ${#dirs[@]} -gt 0 ] || dirs=(src tools tests bench fuzz)
# The reproducers of the shapes are written in them on purpose.
exempt='tests/rfid/coroutine_shapes_test.cpp'
found=0

files=$(grep -rlE --include='*.cpp' --include='*.h' 'co_await|await_suspend' "${dirs[@]}" |
  grep -vxF "$exempt" || true)
for file in $files; do
  # Comments do not count; a statement may span lines, so each is joined up to its semicolon.
  hits=$(sed -e 's://.*$::' "$file" | awk '
    # True when a lambda in `text` captures something by value other than this.
    function copiesIntoLambda(text,    rest, list, n, items, i, item) {
      rest = text
      while (match(rest, /\[[^]\[]*\][[:space:]]*(\(|\{|mutable)/)) {
        list = substr(rest, RSTART + 1)
        list = substr(list, 1, index(list, "]") - 1)
        rest = substr(rest, RSTART + RLENGTH)
        n = split(list, items, ",")
        for (i = 1; i <= n; i++) {
          item = items[i]
          gsub(/[[:space:]]/, "", item)
          if (item != "" && item != "this" && item != "&" && substr(item, 1, 1) != "&")
            return 1
        }
      }
      return 0
    }
    { line[NR] = $0 }
    END {
      statement = ""; first = 0
      for (i = 1; i <= NR; i++) {
        if (statement == "") first = i
        statement = statement " " line[i]
        if (line[i] ~ /[;{}][[:space:]]*$/) {
          # String literals do not count.
          gsub(/"([^"\\]|\\.)*"/, "\"\"", statement)
          if (statement ~ /co_await/) {
            if (statement ~ /&&|\|\||[^?]\?[^?]/)
              print first ":&&, || or ?: in a statement that awaits"
            else if (statement ~ /(^|[^A-Za-z0-9_])(if|while|switch)[[:space:]]*\(.*co_await/)
              print first ":co_await in a condition"
            else if (copiesIntoLambda(substr(statement, index(statement, "co_await"))))
              print first ":a lambda capturing by value in a statement that awaits"
          }
          statement = ""
        }
      }
    }')
  while IFS= read -r hit; do
    [ -n "$hit" ] || continue
    echo "$file:$hit (name it in a statement before the await)"
    found=1
  done <<<"$hits"
  if grep -q 'await_suspend' "$file"; then
    awaiters=$(grep -c 'await_suspend' "$file")
    asserted=$(grep -cE 'static_assert\(std::is_trivially_destructible_v<|Not trivially destructible: awaited by name only' "$file" || true)
    if [ "$asserted" -lt "$awaiters" ]; then
      echo "$file: $awaiters awaiter(s), $asserted of them asserted trivially destructible or awaited by name only"
      found=1
    fi
  fi
done

if [ "$found" -ne 0 ]; then
  echo "check-coroutine-shapes: forbidden co_await shapes found (see HACKING.md, \"Coroutines\")" >&2
  exit 1
fi
echo "check-coroutine-shapes: no forbidden co_await shapes"
