#!/bin/sh
# Installs the build into a temporary prefix and runs the installed programs together: each
# answers --version, and the installed server, seeded with the demo site, answers the
# installed qzk-call, naming the installed report folder for the letters.
set -eu
build="$1"
version="$2"
source="$3"
prefix="$(mktemp -d)"
server=""
cleanup() {
    if [ -n "$server" ]; then
        kill "$server" 2>/dev/null || true
        wait "$server" 2>/dev/null || true
    fi
    rm -rf "$prefix"
}
trap cleanup EXIT
fail() {
    echo "install test: $*" >&2
    exit 1
}

cmake --install "$build" --prefix "$prefix/usr" >"$prefix/install.log" || {
    cat "$prefix/install.log" >&2
    fail "cmake --install failed"
}
for file in bin/tolvane bin/qzk-call bin/mondrel-sim \
    share/tolvane/help/index.html \
    share/applications/org.tolvane.Tolvane.desktop \
    share/metainfo/org.tolvane.Tolvane.metainfo.xml \
    share/icons/hicolor/scalable/apps/org.tolvane.Tolvane.svg \
    share/icons/hicolor/48x48/apps/org.tolvane.Tolvane.png \
    share/man/man1/tolvane.1.gz share/man/man1/qzk-call.1.gz share/man/man1/mondrel-sim.1.gz \
    share/doc/tolvane/copyright share/doc/mondrel-sim/copyright; do
    [ -e "$prefix/usr/$file" ] || fail "$file is not installed"
done
for report in "$source"/reports/*.rav; do
    [ -e "$report" ] || continue
    [ -e "$prefix/usr/share/tolvane/reports/$(basename "$report")" ] ||
        fail "the report file $(basename "$report") is not installed"
done
# The service's files belong to the Debian package only.
[ ! -e "$prefix/usr/etc" ] || fail "a plain install put files into etc/"

for program in tolvane qzk-call mondrel-sim; do
    said="$(env -u DISPLAY -u WAYLAND_DISPLAY "$prefix/usr/bin/$program" --version)" ||
        fail "$program --version failed"
    [ "$said" = "$program $version" ] || fail "$program --version said \"$said\""
done

"$prefix/usr/bin/mondrel-sim" seed-demo --db "$prefix/demo.db" --today 2026-03-10 \
    >"$prefix/seed.txt" || fail "seed-demo failed"
"$prefix/usr/bin/mondrel-sim" serve --db "$prefix/demo.db" --port 0 --today 2026-03-10 \
    >"$prefix/serve.txt" 2>"$prefix/serve.log" &
server=$!
port=""
for _ in $(seq 1 100); do
    port="$(sed -n 's/^mondrel-sim listening on [0-9.]*:\([0-9]*\) .*/\1/p' "$prefix/serve.txt")"
    [ -n "$port" ] && break
    sleep 0.1
done
[ -n "$port" ] || fail "the installed server did not start: $(cat "$prefix/serve.log")"
QZK_CODES='NOVAK1234;ANTICOAG#1' "$prefix/usr/bin/qzk-call" --server 127.0.0.1 --port "$port" \
    --context "TOLV ANTICOAGULATION CONTEXT" "TOLVSET GET" "1" >"$prefix/clinic.txt" ||
    fail "qzk-call could not reach the installed server"
grep -qF "$prefix/usr/share/tolvane/reports" "$prefix/clinic.txt" ||
    fail "the demo clinic does not name the installed report folder: $(cat "$prefix/clinic.txt")"
kill -TERM "$server"
status=0
wait "$server" || status=$?
server=""
[ "$status" -eq 0 ] || fail "the server did not stop cleanly on SIGTERM (status $status)"
echo "install test: installed into a temporary prefix; the programs answer from there"
