#!/bin/sh
# Builds the two Debian packages from a build tree with CPack and checks what they hold:
# their files, their control files and declared dependencies, and programs that still run
# and still carry their version block once stripped.
#   build_debs.sh BUILD_DIR OUT_DIR
set -eu
build="$1"
out="$2"
fail() {
    echo "packages: $*" >&2
    exit 1
}

rm -rf "$out"
mkdir -p "$out"
cpack --config "$build/CPackConfig.cmake" -B "$out" >"$out/cpack.log" 2>&1 || {
    cat "$out/cpack.log" >&2
    fail "cpack failed"
}
rm -rf "$out/_CPack_Packages"

deb_of() {
    found=""
    for deb in "$out"/"$1"_*.deb; do
        [ -e "$deb" ] && found="$deb"
    done
    [ -n "$found" ] || fail "no $1 package was built"
    echo "$found"
}
client="$(deb_of tolvane)"
server="$(deb_of mondrel-sim)"

# holds DEB PATH...: each path is in the package.
holds() {
    deb="$1"
    shift
    dpkg-deb -c "$deb" | awk '{print $6}' >"$out/listing"
    for path in "$@"; do
        grep -qx "./$path" "$out/listing" || fail "$(basename "$deb") lacks /$path"
    done
}
lacks() {
    deb="$1"
    shift
    dpkg-deb -c "$deb" | awk '{print $6}' >"$out/listing"
    for path in "$@"; do
        if grep -q "^\./$path" "$out/listing"; then
            fail "$(basename "$deb") should not hold /$path"
        fi
    done
}

holds "$client" usr/bin/tolvane usr/bin/qzk-call \
    usr/share/applications/org.tolvane.Tolvane.desktop \
    usr/share/metainfo/org.tolvane.Tolvane.metainfo.xml \
    usr/share/icons/hicolor/scalable/apps/org.tolvane.Tolvane.svg \
    usr/share/icons/hicolor/48x48/apps/org.tolvane.Tolvane.png \
    usr/share/icons/hicolor/256x256/apps/org.tolvane.Tolvane.png \
    usr/share/man/man1/tolvane.1.gz usr/share/man/man1/qzk-call.1.gz \
    usr/share/tolvane/help/index.html \
    usr/share/doc/tolvane/copyright usr/share/doc/tolvane/changelog.gz
# The letters' report files, once the project has them.
for report in "$(dirname "$0")"/../../reports/*.rav; do
    [ -e "$report" ] && holds "$client" "usr/share/tolvane/reports/$(basename "$report")"
done
lacks "$client" usr/bin/mondrel-sim etc/ usr/lib/systemd
holds "$server" usr/bin/mondrel-sim \
    usr/lib/systemd/system/mondrel-sim.service \
    etc/mondrel-sim/mondrel-sim.conf \
    usr/share/man/man1/mondrel-sim.1.gz \
    usr/share/doc/mondrel-sim/copyright usr/share/doc/mondrel-sim/changelog.gz \
    usr/share/doc/mondrel-sim/README.md
lacks "$server" usr/bin/tolvane usr/bin/qzk-call usr/share/applications

# Control files: the service's maintainer scripts, its config as a conffile.
mkdir -p "$out/control"
dpkg-deb -e "$server" "$out/control"
for script in postinst prerm postrm; do
    [ -x "$out/control/$script" ] || fail "mondrel-sim has no executable $script"
done
grep -qx /etc/mondrel-sim/mondrel-sim.conf "$out/control/conffiles" ||
    fail "the config file is not a conffile"

# Dependencies: computed from the programs' libraries, and what the scripts call.
depends_on() {
    depends="$(dpkg-deb -f "$1" Depends)"
    shift
    for package in "$@"; do
        echo "$depends" | tr ',' '\n' | sed 's/^ *//; s/ .*//' | grep -qx "$package" ||
            fail "missing dependency on $package in: $depends"
    done
}
depends_on "$client" libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6
depends_on "$server" libc6 libstdc++6 libsqlite3-0 libsodium23 adduser

# Stripped programs still run and keep the version block the About box reads.
mkdir -p "$out/root"
dpkg-deb -x "$client" "$out/root"
dpkg-deb -x "$server" "$out/root"
for program in tolvane qzk-call mondrel-sim; do
    "$out/root/usr/bin/$program" --version >/dev/null || fail "the packaged $program does not run"
done
readelf -S "$out/root/usr/bin/tolvane" | grep -q '\.tolvane_version' ||
    fail "the packaged tolvane lost its version block"
if readelf -S "$out/root/usr/bin/tolvane" | grep -q '\.debug_info'; then
    fail "the packaged tolvane is not stripped"
fi
rm -rf "$out/root" "$out/control" "$out/listing"

for deb in "$client" "$server"; do
    echo "packages: $(basename "$deb"): $(dpkg-deb -c "$deb" | wc -l) entries"
done
