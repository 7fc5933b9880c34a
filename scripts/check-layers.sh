#!/usr/bin/env bash
# Fails when a source file includes a header of a layer above its own (or of a
# layer beside it), naming the file, the line and the include. The layers, from
# the bottom: core <- browser <- store <- portal <- courses <- history <- ui <- app,
# with update beside store (it needs core only).
set -euo pipefail
cd "$(dirname "$0")/.."

declare -A allowed=(
  [core]="core"
  [browser]="core browser"
  [store]="core browser store"
  [update]="core update"
  [portal]="core browser store portal"
  [courses]="core browser store portal courses"
  [history]="core browser store portal courses history"
  [ui]="core browser store update portal courses history ui"
  [app]="core browser store update portal courses history ui app"
)

status=0
for layer in "${!allowed[@]}"; do
  [ -d "$layer" ] || continue
  while IFS= read -r hit; do
    file=${hit%%:*}
    rest=${hit#*:}
    line=${rest%%:*}
    # bash's own match: a sed per include took seconds over the tree
    [[ ${rest#*:} =~ \"([^/\"]+)/ ]] || continue
    target=${BASH_REMATCH[1]}
    [ -n "${allowed[$target]+set}" ] || continue    # not one of the layers (a Qt or system header)
    case " ${allowed[$layer]} " in
      *" $target "*) ;;
      *)
        echo "$file:$line: the $layer layer includes \"$target/...\", a layer it may not use"
        status=1
        ;;
    esac
  done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^/"]+/' "$layer" --include='*.h' --include='*.cpp' || true)
done
[ "$status" -eq 0 ] && echo "layers: every include points down"
exit "$status"
