#!/bin/sh
# Fails when a source file includes a folder above its own in the layer order.
#
# The order, lowest first: a folder may include its own headers and those of
# the folders before it, never those after it. app/, cli/ and tools/ are the
# programs at the top; they use the layers but not each other. Tests, fuzz
# targets and benchmarks sit beside the layers and may include any of them.
set -eu
cd "$(dirname "$0")/.."

ORDER="platform catalogue engine formats imported report scan session actions resident update setup controls ui app|cli|tools"

rank() {
  r=0
  for layer in $ORDER; do
    case "|$layer|" in *"|$1|"*) echo "$r"; return ;; esac
    r=$((r + 1))
  done
  echo -1
}

for layer in $ORDER; do
  for top in $(echo "$layer" | tr '|' ' '); do
    [ -d "$top" ] || continue
    own=$(rank "$top")
    # file:line:#include "folder/..."
    grep -rnE --include='*.h' --include='*.cpp' '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"/]+/' "$top" |
    while IFS= read -r hit; do
      target=$(printf '%s\n' "$hit" | sed -E 's/^[^:]*:[0-9]+:[[:space:]]*#[[:space:]]*include[[:space:]]*"([^"/]+)\/.*/\1/')
      [ "$target" = "$top" ] && continue
      theirs=$(rank "$target")
      [ "$theirs" -lt 0 ] && continue   # not a layer (resources/, generated headers)
      if [ "$theirs" -ge "$own" ]; then
        echo "layer fault: $top/ includes $target/ (above it or beside it): $hit"
      fi
    done
  done
done | { faults=$(cat); if [ -n "$faults" ]; then printf '%s\n' "$faults"; exit 1; fi; }
