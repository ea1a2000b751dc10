#!/bin/sh
# Chat starts whose cost could grow with what a project holds, measured with
# hyperfine side by side with /bin/true:
#
# - a project with no link, and with 200 and with 800 of its folders linked
#   to a reference in another project whose notebook holds three news lines
#   (every folder has them pending);
# - a project whose notebook's «Rami» section holds 5,000 lines, one for each
#   of the repository's 5,000 branches, all packed in packed-refs.
#
#   ./bench/crescita.sh <build folder> [<another brevano-hook> ...]
#
# Other brevano-hook programs (an earlier build, say) are measured in the same
# run on the same fixtures.
#
# Goals: 200 linked folders at most 3 x /bin/true, 800 at most 4 x 200; the
# 5,000 branches at most 3 x /bin/true.
set -eu

build=${1:?usage: bench/crescita.sh <build folder> [<another brevano-hook> ...]}
shift
hook=$(cd "$build" && pwd)/hook/brevano-hook
for programma in "$hook" "$@"; do
    [ -x "$programma" ] || { echo "crescita.sh: $programma is missing: build first" >&2; exit 1; }
done
command -v hyperfine >/dev/null || { echo "crescita.sh: hyperfine is missing" >&2; exit 1; }

base=$(mktemp -d "${TMPDIR:-/tmp}/brevano-crescita-XXXXXX")
trap 'rm -rf "$base"' EXIT
trap 'exit 1' INT TERM
export TZ=Europe/Rome LC_ALL=C
unset TESSARO_DOMANDA_DI CURSOR_PROJECT_DIR

# A small project notebook; $1 is appended to it.
quaderno() {
    printf '# Brevano — progetto\n\n## Direttive\n- 2026-09-01 · Rispondi in italiano.\n\n'
    printf '## Stato\n- Tutto bene.\n\n## Decisioni\n- 2026-10-01 · Una libreria sola.\n\n'
    printf '%s\n## Chi ci lavora adesso\n' "${1:-}"
}

# The home $1 of one case: with `quante` ($2) folders of project "progetto"
# linked to the project "nucleo", which has news; with "rami", a repository
# of 5,000 packed branches instead, whose notebook has a «Rami» line for each.
# The chat starts in "progetto"; its event is $1/evento.json.
fixture() {
    casa=$1
    dati=$casa/.local/share/Brevano
    progetto=$casa/progetti/progetto
    mkdir -p "$dati" "$progetto"
    chmod 700 "$dati"
    printf '{"session_id":"c0ffee00-0000-4000-8000-000000000001","cwd":"%s","hook_event_name":"SessionStart"}' \
        "$progetto" >"$casa/evento.json"
    if [ "$2" = rami ]; then
        mkdir -p "$progetto/.git/refs/heads" "$progetto/.git/objects"
        echo "ref: refs/heads/ramo-0000" >"$progetto/.git/HEAD"
        awk 'BEGIN {
            print "# pack-refs with: peeled fully-peeled sorted"
            for (i = 0; i < 5000; i++)
                printf "0123456789abcdef0123456789abcdef01234567 refs/heads/ramo-%04d\n", i
        }' >"$progetto/.git/packed-refs"
        quaderno "$(awk 'BEGIN {
            print "## Rami"
            for (i = 0; i < 5000; i++) printf "- ramo-%04d · 2026-12-01 10:00 · codex · a metà del lavoro\n", i
        }')" >"$progetto/BREVANO.md"
        return
    fi
    quaderno >"$progetto/BREVANO.md"
    nucleo=$casa/progetti/nucleo
    mkdir -p "$nucleo"
    quaderno "## Novità per i progetti collegati
- 2026-11-01 · L'API dei pagamenti vuole la valuta.
- 2026-11-10 · Il menu ha una voce nuova.
- 2026-12-01 · Le date sono in UTC.
" >"$nucleo/BREVANO.md"
    [ "$2" -gt 0 ] || return 0
    i=0
    while [ $i -lt "$2" ]; do
        mkdir -p "$progetto/cartella-$i"
        i=$((i + 1))
    done
    awk -v p="$progetto" -v n="$nucleo" -v quante="$2" 'BEGIN {
        printf "{"
        for (i = 0; i < quante; i++) printf "%s\n  \"%s/cartella-%d\": \"%s\"", (i ? "," : ""), p, i, n
        printf "\n}"
    }' >"$dati/collegati.json"
}

printf '%s\n' "$hook" "$@" >"$base/hooks"
n=0
while read -r programma; do
    for caso in 0 200 800 rami; do fixture "$base/$n/$caso" "$caso"; done
    n=$((n + 1))
done <"$base/hooks"

# The shell line that runs hook $2 in the fixture folder $1.
comando() {
    printf "cd '%s' && HOME='%s' XDG_DATA_HOME='%s' '%s' claude <'%s'" \
        "$1/progetti/progetto" "$1" "$1/.local/share" "$2" "$1/evento.json"
}

set -- --command-name "/bin/true" "/bin/true <'$base/0/0/evento.json'"
i=0
while read -r programma; do
    etichetta=''
    [ $i -eq 0 ] || etichetta=" [$programma]"
    # (Names without commas: they are CSV fields below.)
    for caso in "0:no link" "200:200 linked folders" "800:800 linked folders" \
        "rami:5000 packed branches in Rami"; do
        set -- "$@" --command-name "chat start: ${caso#*:}$etichetta" \
            "$(comando "$base/$i/${caso%%:*}" "$programma")"
    done
    i=$((i + 1))
done <"$base/hooks"
csv=$base/risultati.csv
hyperfine --style basic --warmup 2 --min-runs 10 --export-csv "$csv" "$@"

# Medians against /bin/true, and 800 folders against 200 of the same hook;
# then the same for the CPU time (user and system, means), which a busy
# machine changes less.
for misura in median cpu; do
    echo
    awk -F, -v misura="$misura" '
    NR == 1 { for (i = 1; i <= NF; i++) colonna[$i] = i; next }
    {
        nome = $colonna["command"]
        t = misura == "median" ? $colonna["median"] : $colonna["user"] + $colonna["system"]
        etichetta = misura == "median" ? "ms (median)" : "ms (CPU)"
        if (NR == 2) { base = t; printf "%-66s %9.3f %s\n", nome, t * 1000, etichetta; next }
        r = t / base
        printf "%-66s %9.3f %s %7.2f x /bin/true", nome, t * 1000, etichetta, r
        if (index(nome, "200 linked") || index(nome, "5000")) printf ", goal 3 x: %s", (r <= 3 ? "within" : "OVER")
        if (index(nome, "200 linked")) duecento = t
        if (index(nome, "800 linked")) {
            s = t / duecento
            printf ", %.2f x 200 folders (goal 4 x: %s)", s, (s <= 4 ? "within" : "OVER")
        }
        printf "\n"
    }' "$csv"
done
