#!/usr/bin/env bash
# Builds the Debian package from a built tree and checks it as a user would
# get it: the desktop entry and the AppStream file validate, the icons are in
# place, every library the programs link belongs to a package the package
# depends on, the dependencies resolve, and `dpkg -i` into a fresh root gives
# a kovrel that starts, runs its demo and writes its help page.
#
# The fresh root has its own dpkg database, seeded with this machine's list of
# installed packages, and holds nothing but what the package brings; its
# programs run on this machine's libraries, which the dependency check ties to
# the package's Depends. (A debootstrapped root would need a mirror and many
# minutes; this needs neither, nor root rights.)
#
# usage: check-package.sh SOURCE_DIR BUILD_DIR     exit 77 = skipped
set -euo pipefail

src=$(cd "$1" && pwd)
build=$(cd "$2" && pwd)
app_id=io.github.pelmar.kovrel

fail() { echo "FAIL: $*" >&2; exit 1; }
skip() { echo "SKIP: $*"; exit 77; }

# Packages that own a file named $1 (dpkg-query -S lines on stdin).
owners_of() {
    awk -v name="/$1" '
        substr($0, length($0) - length(name) + 1) == name {
            sub(/: \/.*/, "")
            n = split($0, owners, ", ")
            for (i = 1; i <= n; i++) { sub(/:.*/, "", owners[i]); print owners[i] }
        }' | sort -u
}

for tool in cpack:cmake dpkg-deb:dpkg dpkg-shlibdeps:dpkg-dev apt-get:apt readelf:binutils file:file fc-list:fontconfig \
            desktop-file-validate:desktop-file-utils appstreamcli:appstream; do
    command -v "${tool%%:*}" >/dev/null || skip "${tool%%:*} is missing (Debian package ${tool##*:}; scripts/install-deps.sh installs it)"
done
[ -f /var/lib/dpkg/status ] || skip "no dpkg database here: the package is checked on Debian only"
[ -f "$build/CPackConfig.cmake" ] || fail "$build is not a configured build folder"
for built in kovrel veltrano-sim; do
    [ -x "$build/$built" ] || skip "$build/$built is not built"
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

echo "== cpack -G DEB"
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 \
    || { cat "$work/cpack.log"; fail "cpack did not build the package"; }
debs=("$work"/out/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "cpack made no single .deb: ${debs[*]}"
deb=${debs[0]}
dpkg-deb --info "$deb"
field() { dpkg-deb --field "$deb" "$1"; }

[ "$(field Package)" = kovrel ] || fail "package name is '$(field Package)'"
[ "$(field Section)" = education ] || fail "section is '$(field Section)'"
[ -n "$(field Maintainer)" ] || fail "no maintainer"
version=$("$build/kovrel" --version | awk '{ print $2 }')
[ "$(field Version)" = "$version" ] || fail "package version $(field Version), program version $version"

# Package names the Depends field allows, alternatives included.
depends=$(field Depends | tr ',|' '\n\n' | sed -e 's/(.*)//' -e 's/:any//' -e 's/[[:space:]]//g' | sed '/^$/d' | sort -u)
echo "== Depends: $(echo $depends)"
for needed in libqt6webenginecore6-bin qt6-translations-l10n dbus libqt6webenginecore6 libsodium23 libsqlite3-0; do
    grep -qx "$needed" <<<"$depends" || fail "Depends lacks $needed"
done
# A font with Chinese: either of the two Debian has.
grep -qxE 'fonts-noto-cjk|fonts-wqy-zenhei' <<<"$depends" || fail "Depends lacks a CJK font"

echo "== dpkg -i into a fresh root"
root=$work/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$root/var/lib/dpkg/triggers"
cp /var/lib/dpkg/status "$root/var/lib/dpkg/status"
touch "$root/var/lib/dpkg/available"
as_user=()
[ "$(id -u)" -ne 0 ] && as_user=(--force-not-root)
# No triggers: the packages whose triggers the icons and the desktop entry
# wake (icon cache, desktop database) live on this machine, not in the root.
dpkg --root="$root" "${as_user[@]}" --no-triggers --log=/dev/null -i "$deb" >"$work/dpkg.log" 2>&1 \
    || { cat "$work/dpkg.log"; fail "dpkg -i refused the package (are its dependencies installed here?)"; }
dpkg --root="$root" -s kovrel | grep -q '^Status: install ok ' || fail "dpkg does not list kovrel as installed"

for file in usr/bin/kovrel usr/libexec/kovrel/veltrano-sim \
            usr/share/applications/$app_id.desktop usr/share/metainfo/$app_id.metainfo.xml \
            usr/share/icons/hicolor/scalable/apps/$app_id.svg usr/share/doc/kovrel/教程.html \
            usr/share/doc/kovrel/en/教程.html \
            usr/lib/systemd/user/kovrel-resume.service; do
    [ -f "$root/$file" ] || fail "the package lacks /$file"
done
for size in 16 22 24 32 48 64 128 256; do
    png=$root/usr/share/icons/hicolor/${size}x${size}/apps/$app_id.png
    file -b "$png" | grep -q "PNG image data, $size x $size," || fail "no $size x $size PNG icon: $(file -b "$png" 2>&1)"
done
# Nothing of the build folder may leak into the package.
if dpkg-deb --contents "$deb" | grep -q -e 'tst_' -e '\.a$' -e '/include/'; then
    fail "the package holds build or test files"
fi

# The font the package depends on is what gives Chinese text its glyphs here.
zh_fonts=$(fc-list :lang=zh file | sed 's/: *$//')
[ -n "$zh_fonts" ] || fail "no installed font covers Chinese"
zh_packages=$(while IFS= read -r font; do
    dpkg-query -S "$font" 2>/dev/null | owners_of "$(basename "$font")"
done <<<"$zh_fonts" | sort -u)
grep -qxF -f <(echo "$zh_packages") <<<"$depends" \
    || fail "the fonts that cover Chinese here ($(echo $zh_packages)) are not among the package's Depends"

echo "== cmake --install puts the same files in place"
cmake --install "$build" --prefix "$work/stage/usr" >/dev/null || fail "cmake --install failed"
(cd "$work/stage" && find . -type f | sort) >"$work/installed.txt"
(cd "$root" && find ./usr -type f | sort) >"$work/packaged.txt"
diff -u "$work/installed.txt" "$work/packaged.txt" || fail "cmake --install and the package differ"

echo "== desktop entry and AppStream"
desktop-file-validate "$root/usr/share/applications/$app_id.desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net "$root/usr/share/metainfo/$app_id.metainfo.xml" || fail "appstreamcli validate"
grep -qx "Icon=$app_id" "$root/usr/share/applications/$app_id.desktop" || fail "the desktop entry names another icon"
grep -q "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" "$root/usr/share/metainfo/$app_id.metainfo.xml" \
    || fail "the metainfo launches another desktop entry"
grep -q "<release version=\"$version\"" "$root/usr/share/metainfo/$app_id.metainfo.xml" \
    || fail "the metainfo's newest release is not $version"

echo "== every linked library is found and comes from a package the package depends on"
for program in "$root/usr/bin/kovrel" "$root/usr/libexec/kovrel/veltrano-sim"; do
    ldd "$program" >"$work/ldd.txt" || fail "ldd $program"
    if grep -q 'not found' "$work/ldd.txt"; then cat "$work/ldd.txt"; fail "$program links a library not found"; fi
    for lib in $(readelf -d "$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
        owners=$(dpkg-query -S "*/$lib" 2>/dev/null | owners_of "$lib" || true)
        [ -n "$owners" ] || fail "no package owns $lib"
        grep -qxF -f <(echo "$owners") <<<"$depends" || fail "$lib comes from $(echo $owners), which the package does not depend on"
    done
done

echo "== apt resolves the dependencies"
apt-get install --simulate --no-install-recommends -o Debug::NoLocking=1 "$deb" >"$work/apt.log" 2>&1 \
    || { cat "$work/apt.log"; fail "apt cannot resolve the package's dependencies"; }

echo "== the installed kovrel runs"
"$root/usr/bin/kovrel" --version | grep -qx "kovrel $version" || fail "kovrel --version: $("$root/usr/bin/kovrel" --version 2>&1)"
# The demo from the fresh root: its simulator comes from the package's libexec
# folder, the web engine logs the demo learner in, and the start-up writes the
# help page from the program's resources.
home=$work/home
mkdir -p "$home"
log=$work/demo.log
if ! HOME=$home XDG_DATA_HOME=$home/data XDG_CONFIG_HOME=$home/config XDG_CACHE_HOME=$home/cache \
     QTWEBENGINE_CHROMIUM_FLAGS="--disable-gpu --disable-background-networking --disable-component-update" \
     timeout 600 "$root/usr/bin/kovrel" --demo --headless --time-scale 0.05 --data-dir "$home/kovrel" \
         --login 演示学员 --exit-when-done >"$log" 2>&1; then
    tail -40 "$log"
    fail "the installed kovrel --demo --login did not end with 0"
fi
grep -q "listening on\|演示模式" "$log" || { tail -40 "$log"; fail "the demo did not start its simulator"; }
# In the language of the locale the demo ran in.
cmp -s "$home/kovrel/教程.html" "$root/usr/share/doc/kovrel/教程.html" \
    || cmp -s "$home/kovrel/教程.html" "$root/usr/share/doc/kovrel/en/教程.html" \
    || fail "the help page in the data folder is not one of the installed ones"

echo "PASS: $(basename "$deb")"
