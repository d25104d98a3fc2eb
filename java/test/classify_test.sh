#!/usr/bin/env bash
# The classify command end to end on the shipped sample images, with the given build tree:
# each image gets its 26 labels and confidences.
#   classify_test.sh BUILD_DIR
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
out="$(PELLUCOR_BUILD_DIR="$1" "$top/scripts/classify")"
printf '%s\n' "$out"
images=$(find "$top/samples" -maxdepth 1 -type f | wc -l)
lines=$(grep -cE '^  [a-z]+ +-?[0-9]+\.[0-9]{6}$' <<<"$out" || true)
for label in cat dog scenery vehicle; do
  found=$(grep -cE "^  $label +" <<<"$out" || true)
  [ "$found" -eq "$images" ] || { echo "\"$label\" printed for $found of $images images"; exit 1; }
done
[ "$images" -gt 0 ] && [ "$lines" -eq $((26 * images)) ] \
  || { echo "$lines label lines for $images images"; exit 1; }
grep -q "not trained" <<<"$out" || { echo "no note on the generated models"; exit 1; }
