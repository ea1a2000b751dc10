#!/bin/sh
# The tray application left alone with Cursor linked: its CPU time over two
# minutes once its start is over, in a home of 500 registered projects where
# one project holds 200 folders linked to a reference (another project, with
# news), and in the same home without links. Each program runs in each home in
# turn (a second Brevano of the account would hand over to the one running),
# on one virtual display (Xvfb) with a window manager (xfwm4) and a tray host
# (trayer); the CPU time (user and system, all threads) comes from
# /proc/<pid>/stat.
#
#   ./bench/vassoio_collegati.sh [--display N] [--secondi S] <build folder> [<another brevano> ...]
#
# --display takes that display number (else Xvfb picks a free one);
# --secondi measures S seconds instead of 120. Goal: with links at most
# 1.5 x the same home without them.
set -eu

numero='' secondi=120
while [ $# -gt 0 ]; do
    case $1 in
        --display) numero=$2; shift 2 ;;
        --secondi) secondi=$2; shift 2 ;;
        *) break ;;
    esac
done
build=${1:?usage: bench/vassoio_collegati.sh [--display N] [--secondi S] <build folder> [<another brevano> ...]}
shift
build=$(cd "$build" && pwd)
for programma in "$build/app/brevano" "$@"; do
    [ -x "$programma" ] || { echo "vassoio_collegati.sh: $programma is missing: build first" >&2; exit 1; }
done
for strumento in Xvfb xfwm4 trayer xdotool; do
    command -v $strumento >/dev/null || { echo "vassoio_collegati.sh: $strumento is missing" >&2; exit 1; }
done

base=$(mktemp -d "${TMPDIR:-/tmp}/brevano-vassoio-XXXXXX")
processi=''
cleanup() {
    for pid in $processi; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$base"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

if [ -n "$numero" ]; then
    Xvfb ":$numero" -screen 0 1024x600x24 -nolisten tcp 2>/dev/null &
    processi="$!"
    export DISPLAY=":$numero"
    until xdotool getdisplaygeometry >/dev/null 2>&1; do sleep 0.1; done
else
    Xvfb -displayfd 3 -screen 0 1024x600x24 -nolisten tcp 3>"$base/display" 2>/dev/null &
    processi="$!"
    while [ ! -s "$base/display" ]; do sleep 0.1; done
    export DISPLAY=":$(cat "$base/display")"
fi
# No session bus: the programs take the XEmbed tray of trayer.
export DBUS_SESSION_BUS_ADDRESS="unix:path=$base/nessun-bus"
export LC_ALL=C.UTF-8 LANG=C.UTF-8 QT_QPA_PLATFORM=xcb
unset TZ XDG_RUNTIME_DIR WAYLAND_DISPLAY
xfwm4 --compositor=off >/dev/null 2>&1 &
processi="$processi $!"
trayer --edge top --align right --widthtype request --height 24 --SetDockType true 2>/dev/null &
processi="$processi $!"

# The home $1 with 500 projects and Cursor linked; with links when $2 is 1:
# 200 folders of project 0 derive from project 1, which has news.
casa() {
    home=$1
    mkdir -p "$home/.config/Brevano" "$home/.local/share/Brevano" "$home/.cursor"
    chmod 700 "$home/.local/share/Brevano"
    printf '{"version":1,"hooks":{"sessionStart":[{"command":"\\"/usr/libexec/brevano/brevano-hook\\" cursor 2>/dev/null || echo '"'"'{}'"'"'","timeout":10}]}}\n' \
        >"$home/.cursor/hooks.json"
    elenco=''
    i=0
    while [ $i -lt 500 ]; do
        cartella=$home/Progetti/progetto-$i
        mkdir -p "$cartella"
        printf '# Brevano — progetto %d\n\n## Direttive\n- 2026-11-01 · Rispondi in italiano.\n\n## Stato\n- Pronto.\n\n## Chi ci lavora adesso\n' \
            "$i" >"$cartella/BREVANO.md"
        elenco="$elenco${elenco:+,}\"$cartella\""
        i=$((i + 1))
    done
    printf '\n## Novità per i progetti collegati\n- 2026-11-20 · L'"'"'API vuole la valuta.\n' \
        >>"$home/Progetti/progetto-1/BREVANO.md"
    touch -d '2 hours ago' "$home"/Progetti/*/BREVANO.md
    printf '{"configurazioneCompletata":{"booleano":true},"progetti":{"lista":[%s]}}\n' "$elenco" \
        >"$home/.config/Brevano/preferenze.json"
    if [ "$2" = 1 ]; then
        awk -v p="$home/Progetti" 'BEGIN {
            printf "{"
            for (i = 0; i < 200; i++)
                printf "%s\n  \"%s/progetto-0/cartella-%d\": \"%s/progetto-1\"", (i ? "," : ""), p, i, p
            printf "\n}"
        }' >"$home/.local/share/Brevano/collegati.json"
        i=0
        while [ $i -lt 200 ]; do
            mkdir -p "$home/Progetti/progetto-0/cartella-$i"
            i=$((i + 1))
        done
    fi
}

# CPU ticks (user + system) of a process.
ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }

# Starts program $2 in home $1; prints its pid once its tray icon is up and
# it has used no CPU for two seconds (its start's care is over).
avvia() {
    mkdir -m 700 "$1/run"
    HOME=$1 XDG_CONFIG_HOME=$1/.config XDG_DATA_HOME=$1/.local/share XDG_RUNTIME_DIR=$1/run \
        "$2" >/dev/null 2>&1 &
    pid=$!
    attesa=0
    until xdotool search --onlyvisible --pid "$pid" >/dev/null 2>&1; do
        sleep 0.1
        attesa=$((attesa + 1))
        [ $attesa -lt 1200 ] || { echo "vassoio_collegati.sh: no tray icon from $2" >&2; exit 1; }
    done
    echo "$pid"
}

hz=$(getconf CLK_TCK)
printf '%-50s %-10s %16s\n' "program" "home" "CPU s in ${secondi} s"
n=0
for programma in "$build/app/brevano" "$@"; do
    for collegati in 0 1; do
        home=$base/casa-$n-$collegati
        casa "$home" "$collegati"
        pid=$(avvia "$home" "$programma")
        processi="$processi $pid"
        # Quiet: the start's care is over once it has used no CPU for 2 s.
        ferme=0
        prima=''
        while [ $ferme -lt 20 ]; do
            sleep 0.1
            adesso=$(ticks "$pid")
            if [ "$adesso" = "$prima" ]; then ferme=$((ferme + 1)); else ferme=0 prima=$adesso; fi
        done
        sleep "$secondi"
        tempo=$(($(ticks "$pid") - prima))
        kill "$pid"
        while kill -0 "$pid" 2>/dev/null; do sleep 0.1; done
        awk -v p="$programma" -v c="$collegati" -v t="$tempo" -v hz="$hz" 'BEGIN {
            printf "%-50s %-10s %16.2f\n", p, (c == 1 ? "links" : "no links"), t / hz }'
        echo "$programma $collegati $tempo" >>"$base/tempi"
    done
    n=$((n + 1))
done
awk '{ t[$1 " " $2] = $3; if (!($1 in visto)) { visto[$1] = 1; ordine[++n] = $1 } }
END {
    for (i = 1; i <= n; i++) {
        p = ordine[i]; senza = t[p " 0"]; con = t[p " 1"]
        r = con / (senza > 0 ? senza : 1)
        printf "  %s: with links %.2f x without (goal 1.5 x: %s)\n", p, r, (r <= 1.5 ? "within" : "OVER")
    }
}' "$base/tempi"
