#!/usr/bin/env bash
# Opens Tolvane on a demo patient against mondrel-sim serving the demo site.
# Called by ./run demo as: tools/demo.sh BUILD_DIR [--reset] [--patient N]
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

usage() {
    cat <<'EOF'
usage: ./run demo [--reset] [--patient N]
  Seeds the demo site into demo-data/ (kept between runs, so what you file stays),
  starts mondrel-sim on a free loopback port and opens Tolvane on a demo patient.
  --reset        seed a fresh demo site first
  --patient N    open patient N instead of 101 (the list is printed below)
EOF
}

if [ $# -lt 1 ]; then
    usage >&2
    exit 2
fi
BUILD="$1"
shift
RESET=0
PATIENT=101
while [ $# -gt 0 ]; do
    case "$1" in
        --reset) RESET=1 ;;
        --patient)
            if [ $# -lt 2 ] || ! [[ "$2" =~ ^[0-9]+$ ]]; then
                echo "demo: --patient needs a patient number" >&2
                exit 2
            fi
            PATIENT="$2"
            shift
            ;;
        -h|--help) usage; exit 0 ;;
        *) echo "demo: unknown option $1" >&2; usage >&2; exit 2 ;;
    esac
    shift
done

SIM="$BUILD/server/mondrel-sim"
TOLVANE="$BUILD/app/tolvane"
for program in "$SIM" "$TOLVANE"; do
    if [ ! -x "$program" ]; then
        echo "demo: $program is not built; run ./run build first" >&2
        exit 1
    fi
done

DATA="$ROOT/demo-data"
DB="$DATA/demo.db"
mkdir -p "$DATA"
if [ "$RESET" -eq 1 ]; then
    rm -rf "$DB" "$DB-wal" "$DB-shm" "$DATA/seed.txt" "$DATA/settings"
fi
if [ ! -f "$DB" ]; then
    echo "demo: seeding a fresh demo site in demo-data/"
    "$SIM" seed-demo --db "$DB" >"$DATA/seed.txt"
fi
# The seed's own account of the demo codes and patients.
cat "$DATA/seed.txt"
echo

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "demo: there is no display to open Tolvane on (DISPLAY is not set)." >&2
    echo "demo: run it from a desktop session, or under a virtual one: xvfb-run ./run demo" >&2
    exit 1
fi

LOG="$DATA/server.log"
"$SIM" serve --db "$DB" --port 0 >"$LOG" 2>&1 &
SIM_PID=$!
stop_server() {
    if kill -0 "$SIM_PID" 2>/dev/null; then
        kill "$SIM_PID" 2>/dev/null || true
        wait "$SIM_PID" 2>/dev/null || true
    fi
}
trap stop_server EXIT
trap 'exit 130' INT TERM

PORT=""
for _ in $(seq 1 200); do
    PORT="$(sed -n 's/.*listening on [0-9.]*:\([0-9][0-9]*\).*/\1/p' "$LOG" | head -n 1)"
    [ -n "$PORT" ] && break
    if ! kill -0 "$SIM_PID" 2>/dev/null; then
        break
    fi
    sleep 0.1
done
if [ -z "$PORT" ]; then
    echo "demo: mondrel-sim did not start:" >&2
    cat "$LOG" >&2
    exit 1
fi

echo "demo: mondrel-sim serves the demo site on 127.0.0.1:$PORT (log: demo-data/server.log)"
echo "demo: opening Tolvane on patient $PATIENT; sign on with the codes above"
echo "demo: (NOVAK1234 / ANTICOAG#1 is the pharmacist with every key)"

# The demo keeps its own settings (server list, sign-on window) inside demo-data/.
mkdir -p "$DATA/settings/system" "$DATA/settings/user"
set +e
XDG_CONFIG_DIRS="$DATA/settings/system" XDG_CONFIG_HOME="$DATA/settings/user" \
    "$TOLVANE" "S=127.0.0.1" "P=$PORT" "D=$PATIENT"
STATUS=$?
set -e
echo "demo: Tolvane has closed; stopping mondrel-sim"
exit "$STATUS"
