#!/bin/sh
# Start-up of the tray application against a bare Qt tray (bench/vassoio_nudo:
# an application, a tray icon with a menu, a 2-second timer), both on a
# virtual display (Xvfb) with a tray host (trayer). Each program is started;
# once its tray icon is up and it has used no CPU for a second, its CPU time
# (user and system, from /proc/<pid>/stat) and its resident memory are read,
# and it is stopped. Medians of five starts after one that is not counted,
# with 50 and 500 registered projects whose notebooks hold 50 KB each, dated
# lines included (the start's care pass reads every date).
#
#   ./bench/avvio.sh <build folder> [<another brevano program> ...]
#
# Other brevano programs (an earlier build, say) are measured on the same
# fixtures in the same run, each against the same bare tray. With TOLTE=<n>
# in the environment, the 50 projects are also measured with a removed-lines
# log of n records, as earlier versions stored it (a program that keeps it
# elsewhere moves it at the start that is not counted).
#
# Goals: at 50 projects at most 2.5 x the bare tray's CPU time; at 500
# projects at most 3 x the same program's at 50; with the log at most 1.3 x
# the same program's at 50 without it.
set -eu

build=${1:?usage: bench/avvio.sh <build folder> [<another brevano program> ...]}
shift
build=$(cd "$build" && pwd)
nudo=$build/bench/vassoio_nudo
for programma in "$build/app/brevano" "$nudo" "$@"; do
    [ -x "$programma" ] || { echo "avvio.sh: $programma is missing: build first" >&2; exit 1; }
done
for strumento in Xvfb trayer xdotool; do
    command -v $strumento >/dev/null || { echo "avvio.sh: $strumento is missing" >&2; exit 1; }
done

base=$(mktemp -d "${TMPDIR:-/tmp}/brevano-avvio-XXXXXX")
xvfb='' host='' corrente=''
cleanup() {
    for pid in $corrente $host $xvfb; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$base"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

# A display of its own: Xvfb picks a free number and writes it.
Xvfb -displayfd 3 -screen 0 1024x600x24 -nolisten tcp 3>"$base/display" 2>/dev/null &
xvfb=$!
while [ ! -s "$base/display" ]; do sleep 0.1; done
export DISPLAY=":$(cat "$base/display")"
trayer --edge top --align right --widthtype request --height 24 --SetDockType true 2>/dev/null &
host=$!

# No session bus: both programs take the XEmbed tray, and none is started.
export DBUS_SESSION_BUS_ADDRESS="unix:path=$base/nessun-bus"
# TZ unset, as on most desktops: the system's zone file gives local time.
export LC_ALL=C.UTF-8 LANG=C.UTF-8 QT_QPA_PLATFORM=xcb
unset TZ XDG_RUNTIME_DIR WAYLAND_DISPLAY

# One 50 KB notebook that the start's care leaves as it is: ten directives
# and ten decisions, one recent work line, and status and to-do lines dated
# yesterday (young enough to stay, so each is read and kept).
ieri=$(date -d yesterday +%Y-%m-%d)
oraFa=$(date -d '1 hour ago' '+%Y-%m-%d %H:%M')
awk -v ieri="$ieri" -v ora="$oraFa" 'BEGIN {
    t = "# Brevano — progetto\n\n## Direttive\n"
    for (i = 0; i < 10; i++) t = t sprintf("- 2026-11-0%d · rispondi in italiano, regola %d\n", i % 9 + 1, i)
    t = t "\n## Decisioni\n"
    for (i = 0; i < 10; i++) t = t sprintf("- 2026-11-2%d · deciso: la stessa libreria per tutto, %d\n", i, i)
    t = t "\n## Chi ci lavora adesso\n- " ora " · claude · menu · app/menu.cpp\n\n## Stato\n"
    for (i = 0; length(t) < 25600; i++)
        t = t sprintf("- %s · il modulo %d funziona; mancano i test di integrazione.\n", ieri, i)
    t = t "\n## Da fare\n"
    for (i = 0; length(t) < 51200; i++)
        t = t sprintf("- %s · cosa da fare %d: controllare il menu e aggiornare la guida.\n", ieri, i)
    printf "%s", t
}' >"$base/quaderno.md"

# A removed-lines log of `n` records, as the base64 of its JSON array.
tolte() {
    awk -v n="$1" 'BEGIN {
        printf "["
        for (i = 0; i < n; i++)
            printf "%s{\"data\":%d,\"progetto\":\"progetto-%d\",\"riga\":\"- 2026-11-2%d 10:00 · claude · menu · app/menu-%d.cpp\"}", (i ? "," : ""), 818000000 + i, i % 50, i % 9, i
        printf "]"
    }' | base64 -w0
}

# A home with `n` projects, the welcome done; with a second argument, a
# removed-lines log of that many records, in the home named after both.
casa() {
    n=$1
    home=$base/casa-$n${2:+-$2}
    mkdir -p "$home/.config/Brevano" "$home/.local/share"
    elenco=''
    i=0
    while [ $i -lt "$n" ]; do
        cartella=$home/Progetti/progetto-$i
        mkdir -p "$cartella"
        cp "$base/quaderno.md" "$cartella/BREVANO.md"
        elenco="$elenco${elenco:+,}\"$cartella\""
        i=$((i + 1))
    done
    registro=''
    [ -z "${2:-}" ] || registro=",\"righeTolte\":{\"dati\":\"$(tolte "$2")\"}"
    printf '{"configurazioneCompletata":{"booleano":true},"progetti":{"lista":[%s]}%s}\n' "$elenco" \
        "$registro" >"$home/.config/Brevano/preferenze.json"
}

# CPU ticks (user + system) of a process.
ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }

# Starts a program in the home given, waits for its tray icon and then for a
# second without CPU use; prints its CPU time in ms and its resident memory
# in MB.
misura() {
    home=$1
    shift
    rm -rf "$base/run"
    mkdir -m 700 "$base/run"
    HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share \
        XDG_RUNTIME_DIR=$base/run "$@" >/dev/null 2>&1 &
    corrente=$!
    attesa=0
    until xdotool search --onlyvisible --pid "$corrente" >/dev/null 2>&1; do
        sleep 0.05
        attesa=$((attesa + 1))
        [ $attesa -lt 600 ] || { echo "avvio.sh: no tray icon from $*" >&2; exit 1; }
    done
    prima=$(ticks "$corrente") ferme=0
    while [ $ferme -lt 10 ]; do
        sleep 0.1
        adesso=$(ticks "$corrente")
        if [ "$adesso" = "$prima" ]; then ferme=$((ferme + 1)); else ferme=0 prima=$adesso; fi
    done
    rss=$(awk '/^VmRSS/ { print $2 }' "/proc/$corrente/status")
    kill "$corrente"
    wait "$corrente" 2>/dev/null || true
    corrente=''
    awk -v t="$prima" -v hz="$(getconf CLK_TCK)" -v r="$rss" 'BEGIN { printf "%d %.1f\n", t * 1000 / hz, r / 1024 }'
}

# The medians of five starts, after one that is not counted.
mediane() {
    misura "$@" >/dev/null
    for volta in 1 2 3 4 5; do misura "$@"; done >"$base/volte"
    echo "$(cut -d' ' -f1 "$base/volte" | sort -n | sed -n 3p) $(cut -d' ' -f2 "$base/volte" | sort -n | sed -n 3p)"
}

casa 50
casa 500
set -- "$build/app/brevano" "$@"
printf '%-48s %9s %9s %8s\n' "program" "projects" "CPU ms" "RSS MB"
read -r cpuNudo rssNudo <<EOF
$(mediane "$base/casa-50" "$nudo")
EOF
printf '%-48s %9s %9d %8.1f\n' "bare tray" "-" "$cpuNudo" "$rssNudo"
for programma in "$@"; do
    read -r cpu50 rss50 <<EOF
$(mediane "$base/casa-50" "$programma")
EOF
    read -r cpu500 rss500 <<EOF
$(mediane "$base/casa-500" "$programma")
EOF
    awk -v p="$programma" -v n="$cpuNudo" -v c50="$cpu50" -v r50="$rss50" -v c500="$cpu500" -v r500="$rss500" 'BEGIN {
        r = c50 / n; s = c500 / c50
        printf "%-48s %9d %9d %8.1f  %5.2f x bare tray, goal 2.5 x: %s\n", p, 50, c50, r50, r, (r <= 2.5 ? "within" : "OVER")
        printf "%-48s %9d %9d %8.1f  %5.2f x its own at 50, goal 3 x: %s\n", p, 500, c500, r500, s, (s <= 3 ? "within" : "OVER")
    }'
    [ -n "${TOLTE:-}" ] || continue
    # Made anew for each program: a program that moves the log empties it.
    rm -rf "$base/casa-50-$TOLTE"
    casa 50 "$TOLTE"
    read -r cpuTolte rssTolte <<EOF
$(mediane "$base/casa-50-$TOLTE" "$programma")
EOF
    awk -v p="$programma" -v t="$TOLTE" -v c50="$cpu50" -v c="$cpuTolte" -v r="$rssTolte" 'BEGIN {
        s = c / c50
        printf "%-48s %9s %9d %8.1f  %5.2f x its own at 50, goal 1.3 x: %s\n", p, "50+" t, c, r, s, (s <= 1.3 ? "within" : "OVER")
    }'
done
