# Sourced by the Wine scripts: find_window TITLE sets $window to the visible
# window of that exact title, or to nothing after 90 s. It asks again and
# again: while a new prefix starts, Wine's own windows come and go, and a
# search that meets one going away ends in an X error.
find_window() {
    window=
    _tries=0
    while [ -z "$window" ] && [ "$_tries" -le 450 ]; do
        window=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1)
        _tries=$((_tries + 1))
        sleep 0.2
    done
}
