# Sourced by the desktop checks, which set tmp to a folder of their own.
# start_desktop SIZE: an X server of that size (WxH) with openbox on it; sets
# DISPLAY, xvfb and wm. stop_desktop ends both. Both waits hold on a busy machine.
start_desktop() {
    : >"$tmp/display"
    Xvfb -displayfd 3 -screen 0 "${1}x24" -nolisten tcp 3>"$tmp/display" 2>/dev/null &
    xvfb=$!
    i=0
    while [ ! -s "$tmp/display" ] && [ $i -lt 1200 ]; do sleep 0.05; i=$((i + 1)); done
    export DISPLAY=":$(cat "$tmp/display")"
    openbox --sm-disable >/dev/null 2>&1 &
    wm=$!
    # openbox is up once it names itself on the root window.
    i=0
    while ! xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && [ $i -lt 1200 ]; do
        sleep 0.05
        i=$((i + 1))
    done
}

stop_desktop() {
    [ -n "${wm:-}" ] && kill "$wm" 2>/dev/null
    [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null
    wm= xvfb=
}
