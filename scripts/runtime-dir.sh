# Sourced by the scripts that start Qt. Qt wants a private runtime folder: a login session has
# one, a plain shell (su, ssh without a session, a container) may not, and Qt then warns at every
# start. private_runtime_dir FOLDER makes FOLDER that folder when none is set.
private_runtime_dir() {
    if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
        XDG_RUNTIME_DIR="$1"
        mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
        export XDG_RUNTIME_DIR
    fi
}
