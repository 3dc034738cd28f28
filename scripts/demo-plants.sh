#!/bin/sh
# The demo's plants: every 2 seconds each plant folder's files for the plant (XMT) move to what
# the plant has collected (COLLECTED), as a plant's own server would take them. Ends with the
# process named by its second argument (./run.sh passes the server's).
# Usage: scripts/demo-plants.sh <comm folder> [pid]
set -u
comm="$1"
watch="${2:-}"
# A stopped server that nobody has collected yet (a zombie) counts as ended.
running() {
    [ -z "$watch" ] && return 0
    state="$(ps -o stat= -p "$watch" 2>/dev/null)" || return 1
    case "$state" in Z*) return 1 ;; esac
}
while running; do
    for xmt in "$comm"/P*/XMT; do
        [ -d "$xmt" ] || continue
        plant="$(dirname -- "$xmt")"
        mkdir -p "$plant/COLLECTED"
        for f in "$xmt"/*.XML; do
            [ -f "$f" ] && mv -f -- "$f" "$plant/COLLECTED/"
        done
    done
    sleep 2
done
