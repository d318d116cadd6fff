# Sourced by the desktop checks, which set tmp to a folder of their own.
# start_desktop SIZE: an X server of that size (WxH) with openbox on it; sets
# DISPLAY, xvfb and wm, and fails with the reason on standard error when either
# does not come up. stop_desktop ends both; desktop_report says, after a failed
# check, whether both were still running and what openbox printed. The waits are
# in seconds, not in tries, so that they hold on a busy machine.
desktop_wait_s=120

start_desktop() {
    : >"$tmp/display"
    Xvfb -displayfd 3 -screen 0 "${1}x24" -nolisten tcp 3>"$tmp/display" 2>"$tmp/xvfb.log" &
    xvfb=$!
    wm=
    deadline=$(($(date +%s) + desktop_wait_s))
    while [ ! -s "$tmp/display" ]; do
        if ! kill -0 "$xvfb" 2>/dev/null || [ "$(date +%s)" -ge "$deadline" ]; then
            echo "desktop $1: Xvfb did not start" >&2
            cat "$tmp/xvfb.log" >&2
            return 1
        fi
        sleep 0.05
    done
    export DISPLAY=":$(cat "$tmp/display")"
    # openbox is up once it has put its process number and its list of
    # windows, the last of its start, on the root window; one that ends before
    # that is started again.
    for try in 1 2 3; do
        openbox --sm-disable >"$tmp/openbox.log" 2>&1 &
        wm=$!
        while kill -0 "$wm" 2>/dev/null && [ "$(date +%s)" -lt "$deadline" ]; do
            if [ "$(xprop -root _OPENBOX_PID _NET_CLIENT_LIST 2>/dev/null |
                    grep -c -e "^_OPENBOX_PID(CARDINAL) = $wm\$" -e '^_NET_CLIENT_LIST(WINDOW)')" = 2 ]; then
                [ "$try" -gt 1 ] && echo "desktop $1: openbox came up at try $try" >&2
                return 0
            fi
            sleep 0.05
        done
        if kill -0 "$wm" 2>/dev/null; then
            echo "desktop $1: openbox did not come up in ${desktop_wait_s} s" >&2
            cat "$tmp/openbox.log" >&2
            return 1
        fi
        wait "$wm"
        echo "desktop $1: openbox ended at start (status $?):" >&2
        cat "$tmp/openbox.log" >&2
    done
    return 1
}

desktop_report() {
    kill -0 "$xvfb" 2>/dev/null || echo "desktop: Xvfb has ended" >&2
    if [ -n "${wm:-}" ] && ! kill -0 "$wm" 2>/dev/null; then
        echo "desktop: openbox has ended; it printed:" >&2
        cat "$tmp/openbox.log" >&2
    fi
}

stop_desktop() {
    [ -n "${wm:-}" ] && kill "$wm" 2>/dev/null
    [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null
    wm= xvfb=
}
