#!/bin/sh
# The file-system operations that a chat start and a change notice make on
# the project's folder: on a slow folder (a network share, some milliseconds
# an operation) each one is waited for in turn. Counted with strace: every
# call (file and descriptor calls, across the processes left behind too)
# whose path, or whose descriptor's path (strace -y), lies in the project
# folder; the current folder, which strace names beside every call made
# relative to it, does not count by itself. The project: a git repository
# (HEAD on a loose branch, more branches packed) inside an enclosing project,
# its notebook with a «Rami» section of three lines, a general notebook; the
# chat starts in a subfolder.
#
#   ./bench/cartella_lenta.sh [-v] <build folder> [<another brevano-hook> ...]
#
# -v also lists the calls counted. Goals: at most 26 operations a chat start,
# at most 14 a change notice.
set -eu

elenca=''
if [ "${1:-}" = -v ]; then
    elenca=1
    shift
fi
build=${1:?usage: bench/cartella_lenta.sh [-v] <build folder> [<another brevano-hook> ...]}
shift
hook=$(cd "$build" && pwd)/hook/brevano-hook
for programma in "$hook" "$@"; do
    [ -x "$programma" ] || { echo "cartella_lenta.sh: $programma is missing: build first" >&2; exit 1; }
done
command -v strace >/dev/null || { echo "cartella_lenta.sh: strace is missing" >&2; exit 1; }

base=$(mktemp -d "${TMPDIR:-/tmp}/brevano-lenta-XXXXXX")
trap 'rm -rf "$base"' EXIT
trap 'exit 1' INT TERM
export TZ=Europe/Rome LC_ALL=C
unset TESSARO_DOMANDA_DI CURSOR_PROJECT_DIR

# The fixture in folder $1 (its home folder); prints nothing.
fixture() {
    HOME=$1 XDG_DATA_HOME=$1/.local/share
    export HOME XDG_DATA_HOME
    dati=$XDG_DATA_HOME/Brevano
    grande=$HOME/progetti/grande
    sito=$grande/sito
    mkdir -p "$sito/src" "$dati/Generale"
    chmod 700 "$dati"
    git=$sito/.git
    mkdir -p "$git/refs/heads/lavoro" "$git/objects"
    commit=0123456789abcdef0123456789abcdef01234567
    echo "ref: refs/heads/main" >"$git/HEAD"
    echo "$commit" >"$git/refs/heads/main"
    echo "$commit" >"$git/refs/heads/lavoro/menu"
    awk -v c="$commit" 'BEGIN {
        print "# pack-refs with: peeled fully-peeled sorted"
        for (i = 0; i < 50; i++) printf "%s refs/heads/ramo-%04d\n", c, i
    }' >"$git/packed-refs"
    cat >"$sito/BREVANO.md" <<'EOF'
# Brevano — sito

## Direttive
- 2026-11-01 · Rispondi in italiano.

## Stato
- Il menu funziona.

## Decisioni
- 2026-11-02 · Una libreria sola.

## Rami
- main · 2026-12-16 18:00 · claude · stabile
- lavoro/menu · 2026-12-17 09:00 · codex · menu nuovo
- ramo-0042 · 2026-12-10 10:00 · gemini · prova

## Chi ci lavora adesso
EOF
    printf '# Brevano — grande\n\n## Direttive\n- 2026-10-01 · Stessa licenza.\n' >"$grande/BREVANO.md"
    printf '# Brevano — Generale\n\n## Direttive\n- 2026-09-01 · Mai emoji.\n' >"$dati/Generale/BREVANO.md"
    printf '{"session_id":"5e0f2a71-9c3d-4b8e-a6f1-0d2c4e6b8a90","cwd":"%s","hook_event_name":"PostToolUse","tool_name":"Bash"}' \
        "$sito/src" >"$1/evento.json"
    # The notebooks' last change is two seconds old before a chat start
    # trusts their versions, as they would be.
    touch -d '1 minute ago' "$sito/BREVANO.md" "$grande/BREVANO.md" "$dati/Generale/BREVANO.md"
}

# The calls of hook $2 with the arguments $3 in fixture $1 that touch the
# project folder; listed when asked.
conta() {
    traccia=$(mktemp "$base/traccia-XXXXXX")
    (cd "$1/progetti/grande/sito/src" &&
        HOME=$1 XDG_DATA_HOME=$1/.local/share strace -f -y -qq -o "$traccia" \
            -e trace=%file,%desc "$2" $3 <"$1/evento.json" >/dev/null)
    # Processes left behind write their lines later: wait for them.
    sleep 1
    # The current folder, which strace names with every relative call,
    # is no argument; getcwd() asks the process, not the folder.
    sito=$1/progetti/grande/sito
    sed 's/AT_FDCWD<[^>]*>/AT_FDCWD/' "$traccia" | grep -v ' getcwd(' | grep -F "$sito" >"$traccia.sito" || true
    if [ -n "$elenca" ]; then
        echo "--- $2 $3" >&2
        sed "s|$sito|<sito>|g" "$traccia.sito" >&2
    fi
    wc -l <"$traccia.sito"
}

printf '%-60s %12s %14s\n' "program" "chat start" "change notice"
i=0
for programma in "$hook" "$@"; do
    casa=$base/$i
    mkdir -p "$casa"
    fixture "$casa"
    # A first chat start stores the snapshot the change notice compares with.
    (cd "$casa/progetti/grande/sito/src" && "$programma" claude <"$casa/evento.json" >/dev/null)
    inizio=$(conta "$casa" "$programma" claude)
    cambi=$(conta "$casa" "$programma" "claude cambi")
    printf '%-60s %12s %14s\n' "$programma" "$inizio" "$cambi"
    i=$((i + 1))
done
echo "Goals: at most 26 operations a chat start, 14 a change notice."
