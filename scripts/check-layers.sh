#!/usr/bin/env bash
# Fails when the tree's structure and its build disagree, naming the file and
# line or the CMake file at fault:
# - a source file includes a header of a layer above its own or beside it
#   ("folder/..." or <folder/...>); the layers, from the bottom:
#   core <- browser <- store <- portal <- courses <- history <- ui <- app, with
#   update beside store (it needs core only); the test fixtures (tests/support)
#   sit above them all, and no layer includes them;
# - a library links other than exactly what its files include: each layer's
#   library and each fixture library of tests/support names every layer and
#   every library (Qt module, QCoro, SQLite, libsodium, the keyring) whose
#   headers it includes, and nothing else.
# Usage: check-layers.sh [QT_HEADERS_DIR]; without it the Qt modules are found
# through qtpaths6 when it is installed, else left unchecked.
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
  [support]="core browser store update portal courses history ui app support"
)
layers="core browser store update portal courses history ui app"
# Libraries the linker needs without a header that names them.
link_only=" Threads::Threads "

qt_headers=${1:-}
if [ -z "$qt_headers" ] && command -v qtpaths6 >/dev/null; then
  qt_headers=$(qtpaths6 --query QT_INSTALL_HEADERS 2>/dev/null || true)
fi
declare -A qt_module=()
if [ -n "$qt_headers" ] && [ -d "$qt_headers" ]; then
  for dir in "$qt_headers"/Qt*/; do
    module=$(basename "$dir")
    for header in "$dir"Q*; do
      [ -f "$header" ] && qt_module[${header##*/}]="Qt6::${module#Qt}"
    done
  done
fi

# Sets `library` to the library a header belongs to, or to nothing for the
# system's headers and for our own layer's (no subshell: one per include took
# seconds over the tree).
library_of() {
  local header=$1
  library=
  case $header in
    QCoro/QCoroNetworkReply | QCoroNetworkReply | QCoro/QCoroAbstractSocket | QCoro/QCoroLocalSocket | QCoro/QCoroTcpServer)
      library=QCoro6::Network ;;
    QCoro/* | QCoro*) library=QCoro6::Core ;;
    sodium.h) library=PkgConfig::SODIUM ;;
    sqlite3.h) library=SQLite::SQLite3 ;;
    qt6keychain/*) library=qt6keychain ;;
    httplib.h) library=PkgConfig::HTTPLIB ;;
    */*)
      local folder=${header%%/*}
      [ -n "${allowed[$folder]+set}" ] && library="kovrel_$folder" ;;
    Q*) [ -n "${qt_module[$header]+set}" ] && library=${qt_module[$header]} ;;
  esac
  return 0
}

status=0
fail() {
  echo "$1"
  status=1
}

# check_unit UNIT LAYER CMAKEFILE "LINKS" FILE...: the includes of FILE... point
# down from LAYER, and LINKS are what they include ("-": no library to compare).
check_unit() {
  local unit=$1 layer=$2 cmake=$3 links=" $4 " hit file rest line header
  shift 4
  declare -A used=()
  declare -A where=()
  while IFS= read -r hit; do
    file=${hit%%:*}
    rest=${hit#*:}
    line=${rest%%:*}
    [[ ${rest#*:} =~ \#[[:space:]]*include[[:space:]]*[\<\"]([^\>\"]+) ]] || continue
    header=${BASH_REMATCH[1]}
    library_of "$header"
    [ -n "$library" ] || continue
    if [[ $library == kovrel_* ]]; then
      local target=${library#kovrel_}
      case " ${allowed[$layer]} " in
        *" $target "*) ;;
        *) fail "$file:$line: the $layer layer includes \"$target/...\", a layer it may not use" ;;
      esac
      if [ "$target" = support ]; then
        support_library_of "$header"
      elif [ "$target" = "$layer" ]; then
        continue
      fi
      [ "$library" = "$unit" ] && continue
    fi
    [ -n "$library" ] || continue
    used[$library]=1
    [ -n "${where[$library]+set}" ] || where[$library]="$file:$line"
  done < <(grep -nE '^[[:space:]]*#[[:space:]]*include' "$@" /dev/null || true)
  [ "$links" = " - " ] && return 0
  for library in "${!used[@]}"; do
    case $links in
      *" $library "*) ;;
      *) fail "$cmake: $unit does not link $library, which ${where[$library]} includes" ;;
    esac
  done
  for library in $links; do
    [ -n "${used[$library]+set}" ] && continue
    case $link_only in *" $library "*) continue ;; esac
    # A Qt module whose headers cannot be looked up is not held against the list.
    [[ $library == Qt6::* ]] && [ ${#qt_module[@]} -eq 0 ] && continue
    fail "$cmake: $unit links $library, but none of its files includes it"
  done
}

# The names a CMake call gives after its target's name (and after KEYWORD when given).
cmake_args() {
  local cmake=$1 call=$2 target=$3 keyword=${4:-}
  tr '\n' ' ' <"$cmake" | grep -oE "$call\($target [^)]*\)" | head -1 \
    | sed -E "s/^$call\($target //; s/\)$//" \
    | { if [ -n "$keyword" ]; then sed -E "s/.*$keyword //"; else cat; fi; } \
    | tr ' ' '\n' | grep -vE '^(PUBLIC|PRIVATE|INTERFACE|STATIC|SOURCES|LINKS|)$' | tr '\n' ' '
}

# Which fixture library of tests/support holds a "support/X.h" header; header-only fixtures belong to none.
declare -A support_owner=()
support_libraries="kovrel_test_support kovrel_test_rig"
for library in $support_libraries; do
  for source in $(cmake_args tests/support/CMakeLists.txt add_library "$library"); do
    support_owner[${source%.*}]=$library
  done
done
support_library_of() {
  local name=${1#support/}
  name=${name%.*}
  library=${support_owner[$name]:-}
}

for layer in $layers; do
  [ -d "$layer" ] || continue
  links=$(cmake_args "$layer/CMakeLists.txt" kovrel_layer "$layer" LINKS)
  mapfile -t files < <(find "$layer" -name '*.h' -o -name '*.cpp')
  check_unit "kovrel_$layer" "$layer" "$layer/CMakeLists.txt" "$links" "${files[@]}"
done

for library in $support_libraries; do
  files=()
  for source in $(cmake_args tests/support/CMakeLists.txt add_library "$library"); do
    for file in "tests/support/${source%.*}.h" "tests/support/${source%.*}.cpp"; do
      [ -f "$file" ] && files+=("$file")
    done
  done
  links=$(cmake_args tests/support/CMakeLists.txt target_link_libraries "$library")
  check_unit "$library" support tests/support/CMakeLists.txt "$links" "${files[@]}"
done
# The header-only fixtures: only the order.
mapfile -t files < <(find tests/support -name '*.h')
check_unit support-headers support tests/support/CMakeLists.txt - "${files[@]}"

[ "$status" -eq 0 ] && echo "layers: every include points down, every library links what it includes"
exit "$status"
