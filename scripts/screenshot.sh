#!/bin/sh
# Takes a screenshot of the desktop window ("/W") on the demo database under a virtual X
# server and prints the PNG's path (default screenshots/screenshot.png in the repository
# folder, a folder git ignores; or $1). "-w NAME [png]": one window of the window tour instead,
# cut out of the screen (default screenshots/NAME.png). Works in a temporary folder: the files
# under run/ are not touched. QV_BUILD_DIR names another build folder than build/.
set -eu
cd "$(dirname "$0")/.."
ROOT="$(pwd)"
SHOTS="$ROOT/screenshots"
WINDOW=""
if [ "${1:-}" = "-w" ]; then
    [ -n "${2:-}" ] || { echo "usage: $0 -w NAME [png]" >&2; exit 2; }
    WINDOW="$2"
    OUT="${3:-$SHOTS/$WINDOW.png}"
else
    OUT="${1:-$SHOTS/screenshot.png}"
fi
case "$OUT" in /*) ;; *) OUT="$(pwd)/$OUT" ;; esac
mkdir -p "$(dirname "$OUT")"

./scripts/install-deps.sh
BUILD="${QV_BUILD_DIR:-build}"
cmake -S . -B "$BUILD" -G Ninja >/dev/null
. scripts/runtime-dir.sh
case "$BUILD" in /*) private_runtime_dir "$BUILD/xdg-runtime" ;; *) private_runtime_dir "$ROOT/$BUILD/xdg-runtime" ;; esac

# A window drawn offscreen by its test, which saves it to QV_WINDOW_PNG: the default file name,
# the test binary, the test filter, the file given.
test_window_png() {
    OUT="${4:-$SHOTS/$1}"
    case "$OUT" in /*) ;; *) OUT="$ROOT/$OUT" ;; esac
    mkdir -p "$(dirname "$OUT")"
    cmake --build "$BUILD" --target "$2" >/dev/null
    QT_QPA_PLATFORM=offscreen QV_WINDOW_PNG="$OUT" "$BUILD/tests/$2" --gtest_filter="$3" >/dev/null
    [ -s "$OUT" ] || { echo "The picture could not be made." >&2; exit 1; }
    echo "$OUT"
    exit 0
}
# Page 1 of a PDF that a test writes to the file named by its variable, as PNG: the default file
# name, the test binary, the test filter, the variable, the resolution, the file given.
test_pdf_png() {
    OUT="${6:-$SHOTS/$1}"
    case "$OUT" in /*) ;; *) OUT="$ROOT/$OUT" ;; esac
    mkdir -p "$(dirname "$OUT")"
    cmake --build "$BUILD" --target "$2" >/dev/null
    PDF_DIR="$(mktemp -d)"
    trap 'rm -rf "$PDF_DIR"' EXIT
    env QT_QPA_PLATFORM=offscreen "$4=$PDF_DIR/page.pdf" "$BUILD/tests/$2" --gtest_filter="$3" >/dev/null ||
        { echo "The test $3 failed." >&2; exit 1; }
    pdftoppm -png -r "$5" -f 1 -l 1 -singlefile "$PDF_DIR/page.pdf" "$PDF_DIR/page"
    [ -s "$PDF_DIR/page.png" ] || { echo "The picture could not be made." >&2; exit 1; }
    mv "$PDF_DIR/page.png" "$OUT"
    echo "$OUT"
    exit 0
}
case "${1:-}" in
# "progress [png]": the progress window of a long price run.
progress) test_window_png progress.png server_ui_tests 'ProgressWindow.*' "${2:-}" ;;
# "report_setup [png]": the print-setup dialog of report runs.
report_setup) test_window_png report_setup.png reports_ui_tests 'ReportSetupDialog.HidesThePageRange*' "${2:-}" ;;
# "sample_report [png]": page 1 of the demo's sample report, written as PDF by its test.
sample_report) test_pdf_png sample_report.png reports_tests 'SampleReport.*' QV_REPORT_PDF 80 "${2:-}" ;;
# "ship_dock [png]": page 1 of the demo's delivery ticket 1/5001, printed by the ticket run in its
# test.
ship_dock)
    test_pdf_png ship_dock.png server_tests 'ShipDockPrinting.TheTicketRun*' QV_TICKET_PDF 100 "${2:-}" ;;
esac
if [ -n "$WINDOW" ]; then
    cmake --build "$BUILD" --target qv_window_tour >/dev/null
else
    cmake --build "$BUILD" --target QV_WOLK >/dev/null
fi

WORK="$(mktemp -d)"
XVFB_PID=""
APP_PID=""
# Asks a process to end, and kills it when it has not ended within 5 s (a window stuck in a
# dialog does not close on TERM).
stop() {
    kill "$1" 2>/dev/null || return 0
    n=0
    while kill -0 "$1" 2>/dev/null && [ "$n" -lt 50 ]; do
        n=$((n + 1))
        sleep 0.1
    done
    kill -9 "$1" 2>/dev/null || true
    wait "$1" 2>/dev/null || true
}
cleanup() {
    trap - EXIT INT TERM
    [ -z "$APP_PID" ] || stop "$APP_PID"
    [ -z "$XVFB_PID" ] || stop "$XVFB_PID"
    rm -rf "$WORK"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

# The demo settings and database as run.sh makes them, with run/ moved to the temporary folder
# and no batch operation (its stored export path would write under run/).
mkdir -p "$WORK/comm/P1"
sed "s#=run/#=$WORK/#; s#=run\\\\#=$WORK/#; s#^Batch_Location=run\$#Batch_Location=$WORK#; s#^db_def=.*#db_def=$WORK/vorn_db.def#; s#^WOLK_BATCH_OPERATION=.*#WOLK_BATCH_OPERATION=-1#" \
    demo/QV_WOLK.INI > "$WORK/QV_WOLK.INI"
sed "s#run/#$WORK/#" demo/vorn_db.def > "$WORK/vorn_db.def"
cat db/sqlite/schema.sql demo/demo_data.sql | sqlite3 "$WORK/vorn.db"
# The customer's details with their orders embedded: the demo's optional grid added.
case "$WINDOW" in
view:1301:details:orders) sqlite3 "$WORK/vorn.db" < demo/customer_orders_panel.sql ;;
esac

# A free display number.
DISPLAY_NUM=99
while [ -e "/tmp/.X$DISPLAY_NUM-lock" ] || [ -e "/tmp/.X11-unix/X$DISPLAY_NUM" ]; do
    DISPLAY_NUM=$((DISPLAY_NUM + 1))
done
Xvfb ":$DISPLAY_NUM" -screen 0 1280x720x24 -nolisten tcp >"$WORK/xvfb.log" 2>&1 &
XVFB_PID=$!
export DISPLAY=":$DISPLAY_NUM"
i=0
until xwininfo -root >/dev/null 2>&1; do
    i=$((i + 1))
    if [ "$i" -gt 100 ] || ! kill -0 "$XVFB_PID" 2>/dev/null; then
        echo "The X server did not start:" >&2
        cat "$WORK/xvfb.log" >&2
        exit 1
    fi
    sleep 0.1
done

if [ -n "$WINDOW" ]; then
    QT_QPA_PLATFORM=xcb "$BUILD/app/qv_window_tour" "$WINDOW" "$WORK/QV_WOLK.INI" >"$WORK/app.log" 2>&1 &
    TITLE=""
else
    QT_QPA_PLATFORM=xcb "$BUILD/app/QV_WOLK" /W "$WORK/QV_WOLK.INI" >"$WORK/app.log" 2>&1 &
    TITLE="QV App Server HO"
fi
APP_PID=$!

# Until the window is mapped (the tour says "shown: " + its title), then a moment for its
# first paint.
i=0
until [ -n "$TITLE" ] && xwininfo -name "$TITLE" 2>/dev/null | grep -q "Map State: IsViewable"; do
    if [ -n "$WINDOW" ]; then TITLE="$(sed -n 's/^shown: //p' "$WORK/app.log" | head -n 1)"; fi
    i=$((i + 1))
    if [ "$i" -gt 200 ] || ! kill -0 "$APP_PID" 2>/dev/null; then
        echo "The window did not appear:" >&2
        cat "$WORK/app.log" >&2
        exit 1
    fi
    sleep 0.1
done
# The server window is taken after its initialisation (15 s after the start) and its first
# job cycles, so that its log lists show them: until the job log has lines, at most 60 s.
if [ -z "$WINDOW" ]; then
    i=0
    until [ -s "$WORK/WOLK.LOG" ] || [ "$i" -gt 600 ] || ! kill -0 "$APP_PID" 2>/dev/null; do
        i=$((i + 1))
        sleep 0.1
    done
    sleep 2
fi
sleep 1

xwd -root -silent > "$WORK/screen.xwd"
if [ -n "$WINDOW" ]; then
    # The tour's windows drawn over the screen from their own contents, bottom first (the
    # virtual screen's copy leaves a popup over its form black), then the named window's part
    # of it, its popups where they lie over it.
    xwdtopnm "$WORK/screen.xwd" 2>/dev/null > "$WORK/screen.pnm"
    xwininfo -root -children |
        sed -n 's/^ *\(0x[0-9a-f]*\) "[^"]*qv_window_tour".* \([0-9]*\)x\([0-9]*\)+\([0-9]*\)+\([0-9]*\) .*/\1 \4 \5 \2 \3/p' |
        tac | while read -r id x y w h; do
            [ "$w" -gt 3 ] && [ "$h" -gt 3 ] || continue
            xwininfo -id "$id" | grep -q "Map State: IsViewable" || continue
            xwd -id "$id" -silent | xwdtopnm 2>/dev/null > "$WORK/part.pnm" || continue
            pnmpaste "$WORK/part.pnm" "$x" "$y" "$WORK/screen.pnm" > "$WORK/pasted.pnm" 2>/dev/null &&
                mv "$WORK/pasted.pnm" "$WORK/screen.pnm"
        done
    xwininfo -name "$TITLE" > "$WORK/window.txt"
    geometry() { sed -n "s/^ *$1: *//p" "$WORK/window.txt" | head -n 1; }
    pnmcut -left "$(geometry 'Absolute upper-left X')" -top "$(geometry 'Absolute upper-left Y')" \
        -width "$(geometry Width)" -height "$(geometry Height)" "$WORK/screen.pnm" | pnmtopng > "$WORK/screen.png"
else
    xwdtopnm "$WORK/screen.xwd" 2>/dev/null | pnmtopng > "$WORK/screen.png"
fi
if [ ! -s "$WORK/screen.png" ]; then
    echo "The screenshot could not be made." >&2
    exit 1
fi
mv "$WORK/screen.png" "$OUT"
echo "$OUT"
