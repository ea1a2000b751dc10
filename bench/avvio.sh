#!/bin/sh
# Start-up of the tray application against a bare Qt tray (bench/vassoio_nudo:
# an application, a tray icon with a menu, a 2-second timer), both on a
# virtual display (Xvfb) with a tray host (trayer). Each program is started;
# once its tray icon is up and it has used no CPU for a second, its CPU time
# (user and system, of all its threads, from /proc/<pid>/task/*/schedstat)
# and its resident memory are read, and it is stopped. With 50 and 500
# registered projects whose notebooks hold 50 KB each, dated lines included,
# left alone for two hours with their directives pass done (the start's care
# analyses every one and reads every date):
#
# - first start: no data folder yet (no backup copies, nothing kept from an
#   earlier start); the median of five, each on a fresh copy of the home;
# - restart: the same home again after a start; the median of five after one
#   that is not counted, whose copies are written out first.
#
# The starts at 50 and at 500 projects are taken in turn, so that a change
# in the machine's speed during the run weighs on both.
#
#   ./bench/avvio.sh [--callgrind] <build folder> [<another brevano program> ...]
#
# Other brevano programs (an earlier build, say) are measured on the same
# fixtures in the same run, each against the same bare tray. --callgrind also
# counts each program's instructions until it is quiet (valgrind's callgrind,
# one start of each kind), which the machine's load does not change.
#
# Goals: at 50 projects at most 2.5 x the bare tray's CPU time; the first
# start at 500 projects at most 3 x the first start at 50, the restart at 500
# at most 2.5 x the restart at 50.
set -eu

callgrind=''
if [ "${1:-}" = --callgrind ]; then
    callgrind=1
    shift
fi
build=${1:?usage: bench/avvio.sh [--callgrind] <build folder> [<another brevano program> ...]}
shift
build=$(cd "$build" && pwd)
nudo=$build/bench/vassoio_nudo
for programma in "$build/app/brevano" "$nudo" "$@"; do
    [ -x "$programma" ] || { echo "avvio.sh: $programma is missing: build first" >&2; exit 1; }
done
for strumento in Xvfb trayer xdotool ${callgrind:+valgrind}; do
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

# A display of its own: the number in AVVIO_SCHERMO, else Xvfb picks a free
# number and writes it.
if [ -n "${AVVIO_SCHERMO:-}" ]; then
    echo "$AVVIO_SCHERMO" >"$base/display"
    Xvfb ":$AVVIO_SCHERMO" -screen 0 1024x600x24 -nolisten tcp 2>/dev/null &
    xvfb=$!
    until xdpyinfo -display ":$AVVIO_SCHERMO" >/dev/null 2>&1; do sleep 0.1; done
else
    Xvfb -displayfd 3 -screen 0 1024x600x24 -nolisten tcp 3>"$base/display" 2>/dev/null &
    xvfb=$!
    while [ ! -s "$base/display" ]; do sleep 0.1; done
fi
export DISPLAY=":$(cat "$base/display")"
trayer --edge top --align right --widthtype request --height 24 --SetDockType true 2>/dev/null &
host=$!

# No session bus: both programs take the XEmbed tray, and none is started.
export DBUS_SESSION_BUS_ADDRESS="unix:path=$base/nessun-bus"
# TZ unset, as on most desktops: the system's zone file gives local time.
export LC_ALL=C.UTF-8 LANG=C.UTF-8 QT_QPA_PLATFORM=xcb
unset TZ XDG_RUNTIME_DIR WAYLAND_DISPLAY

# One 50 KB notebook that the start's care analyses and leaves as it is: ten directives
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

touch -d '2 hours ago' "$base/quaderno.md"

# The pristine home with `n` projects, the welcome and the directives pass
# done, kept aside; a start runs in a copy of it made by nuovaCasa.
casa() {
    n=$1
    home=$base/casa-$n
    mkdir -p "$home/.config/Brevano" "$home/.local/share"
    elenco='' quaderni=''
    i=0
    while [ $i -lt "$n" ]; do
        cartella=$home/Progetti/progetto-$i
        mkdir -p "$cartella"
        cp -p "$base/quaderno.md" "$cartella/BREVANO.md"
        elenco="$elenco${elenco:+,}\"$cartella\""
        quaderni="$quaderni$cartella/BREVANO.md
"
        i=$((i + 1))
    done
    fatti=$(printf '%s' "$quaderni" | LC_ALL=C sort | awk '{ printf "%s\"%s\"", (NR > 1 ? "," : ""), $0 }')
    printf '{"configurazioneCompletata":{"booleano":true},"direttiveInCima":{"lista":[%s]},"progetti":{"lista":[%s]}}\n' \
        "$fatti" "$elenco" >"$home/.config/Brevano/preferenze.json"
    mv "$home" "$base/pristina-$n"
}

# Prints the path of a new copy of the pristine home with `n` projects. No
# home is deleted before the end: ext4 passes over the inodes freed in the
# last minutes when it makes new files, so a start right after a home was
# deleted pays for that deletion (a fifth of a first start's time at 500
# projects, far less at 50).
nuovaCasa() {
    dove=$(mktemp -d "$base/casa-$1-XXXXXX")
    cp -a "$base/pristina-$1/." "$dove"
    # The preferences name the projects by their paths in the new home.
    sed -i "s|$base/casa-$1/|$dove/|g" "$dove/.config/Brevano/preferenze.json"
    # Written out before the start, which would otherwise share the disk's
    # work with this copy (its own copies' fsync waiting on it).
    sync
    echo "$dove"
}

# CPU ticks (user + system) of a process.
ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }

# CPU time of a process's threads in ms, to the microsecond: the ticks count
# in hundredths of a second, too coarse for starts of about 100 ms.
tempoCpu() { cat /proc/"$1"/task/*/schedstat | awk '{ t += $1 } END { printf "%.1f\n", t / 1e6 }'; }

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
        [ $attesa -lt 6000 ] || { echo "avvio.sh: no tray icon from $*" >&2; exit 1; }
    done
    prima=$(ticks "$corrente") ferme=0
    while [ $ferme -lt 10 ]; do
        sleep 0.1
        adesso=$(ticks "$corrente")
        if [ "$adesso" = "$prima" ]; then ferme=$((ferme + 1)); else ferme=0 prima=$adesso; fi
    done
    cpu=$(tempoCpu "$corrente")
    rss=$(awk '/^VmRSS/ { print $2 }' "/proc/$corrente/status")
    kill "$corrente"
    wait "$corrente" 2>/dev/null || true
    corrente=''
    awk -v t="$cpu" -v r="$rss" 'BEGIN { printf "%.1f %.1f\n", t, r / 1024 }'
}

# The medians of the five lines of "$base/volte-$1" (CPU time, memory).
mediana() {
    f=$base/volte-$1
    echo "$(cut -d' ' -f1 "$f" | sort -n | sed -n 3p) $(cut -d' ' -f2 "$f" | sort -n | sed -n 3p)"
}

# Five first starts of a program at each number of projects given, each in
# a fresh home, taken in turn (50, 500, 50, ...): a change in the machine's
# speed meanwhile weighs on every number alike. The lines go to
# "$base/volte-<n>".
primo() {
    programma=$1
    shift
    for n in "$@"; do : >"$base/volte-$n"; done
    for volta in 1 2 3 4 5; do
        for n in "$@"; do misura "$(nuovaCasa "$n")" "$programma" >>"$base/volte-$n"; done
    done
}

# Five restarts of a program at each number of projects given, in turn as
# primo() takes them, after a start of each not counted; that start's writes
# (its first backup copies) are on disk before the first restart.
riavvio() {
    programma=$1
    shift
    for n in "$@"; do
        dove=$(nuovaCasa "$n")
        misura "$dove" "$programma" >/dev/null
        echo "$dove" >"$base/dove-$n"
        : >"$base/volte-$n"
    done
    sync
    for volta in 1 2 3 4 5; do
        for n in "$@"; do misura "$(cat "$base/dove-$n")" "$programma" >>"$base/volte-$n"; done
    done
}

# The instructions, in millions, of one start of a program with `n`
# projects (`tipo`: primo or riavvio) until it is quiet, under callgrind.
istruzioni() {
    tipo=$1 n=$2
    shift 2
    dove=$(nuovaCasa "$n")
    [ "$tipo" = primo ] || misura "$dove" "$@" >/dev/null
    rm -f "$base/callgrind.out"
    misura "$dove" valgrind --tool=callgrind --callgrind-out-file="$base/callgrind.out" "$@" >/dev/null
    awk '/^(summary|totals):/ { printf "%.0f\n", $2 / 1e6; exit }' "$base/callgrind.out"
}

casa 50
casa 500
set -- "$build/app/brevano" "$@"
printf '%-44s %-8s %8s %8s %8s %10s\n' "program" "start" "projects" "CPU ms" "RSS MB" "instr. M"
riavvio "$nudo" 50
read -r cpuNudo rssNudo <<EOF
$(mediana 50)
EOF
printf '%-44s %-8s %8s %8.1f %8.1f\n' "bare tray" "-" "-" "$cpuNudo" "$rssNudo"
for programma in "$@"; do
    for tipo in primo riavvio; do
        $tipo "$programma" 50 500
        for n in 50 500; do
            read -r cpu rss <<EOF
$(mediana "$n")
EOF
            ir=-
            [ -z "$callgrind" ] || ir=$(istruzioni "$tipo" "$n" "$programma")
            printf '%-44s %-8s %8d %8.1f %8.1f %10s\n' "$programma" \
                "$([ "$tipo" = primo ] && echo first || echo restart)" "$n" "$cpu" "$rss" "$ir" |
                tee -a "$base/righe"
        done
    done
    awk -v p="$programma" -v n="$cpuNudo" '$1 == p { cpu[$2 " " $3] = $4; ir[$2 " " $3] = $6 }
    END {
        r = cpu["restart 50"] / n
        printf "  restart at 50: %.2f x the bare tray (goal 2.5 x: %s)\n", r, (r <= 2.5 ? "within" : "OVER")
        s = cpu["first 500"] / cpu["first 50"]
        printf "  first start at 500: %.2f x at 50 (goal 3 x: %s)", s, (s <= 3 ? "within" : "OVER")
        if (ir["first 50"] > 0) printf "; instructions %.2f x", ir["first 500"] / ir["first 50"]
        printf "\n"
        t = cpu["restart 500"] / cpu["restart 50"]
        printf "  restart at 500: %.2f x at 50 (goal 2.5 x: %s)", t, (t <= 2.5 ? "within" : "OVER")
        if (ir["restart 50"] > 0) printf "; instructions %.2f x", ir["restart 500"] / ir["restart 50"]
        printf "\n"
    }' "$base/righe"
done
