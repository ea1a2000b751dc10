#!/bin/sh
# Whole-process latency of brevano-hook, measured with hyperfine side by side
# with /bin/true on a realistic fixture: a git repository (made by hand, with
# loose and packed branches), a 100 KB project notebook inside an enclosing
# project, a general notebook, 1,000 snapshots of other chats and a read log
# of 10,000 notebooks; and the chat start of a 5 MB notebook in a copy of the
# repository beside it. Then, with valgrind's callgrind when it is installed,
# the instructions of each chat start and of any process it leaves behind,
# such as the one folding the read log's journal into the log (repeatable
# where times are not).
#
#   ./bench/run.sh <build folder> [<another brevano-hook> ...]
#
# Other brevano-hook programs (an earlier build, say) are measured in the same
# run, each on a fixture of its own made the same way.
#
# Budgets: the change notice with nothing changed at most 3 x /bin/true, the
# chat start at most 6 x /bin/true, the 5 MB chat start at most 3 x
# /bin/true; the read log's cost per chat start (a fold spread over the
# chat starts between two folds) at most 2 x the chat start's instructions.
set -eu

build=${1:?usage: bench/run.sh <build folder> [<another brevano-hook> ...]}
shift
hook=$(cd "$build" && pwd)/hook/brevano-hook
for programma in "$hook" "$@"; do
    [ -x "$programma" ] || { echo "run.sh: $programma is missing: build first" >&2; exit 1; }
done
command -v hyperfine >/dev/null || { echo "run.sh: hyperfine is missing" >&2; exit 1; }

base=$(mktemp -d "${TMPDIR:-/tmp}/brevano-bench-XXXXXX")
# Chat starts record their reads in background processes that may still be
# writing when the measurements end: let them finish before cleaning up.
cleanup() {
    if command -v pgrep >/dev/null && [ -f "$base/hooks" ]; then
        while read -r programma; do
            while pgrep -f "^$programma " >/dev/null; do sleep 0.5; done
        done <"$base/hooks"
    fi
    rm -rf "$base"
}
trap cleanup EXIT INT TERM
export TZ=Europe/Rome LC_ALL=C
unset TESSARO_DOMANDA_DI CURSOR_PROJECT_DIR

# The fixture in folder $1 for the hook $2: its home folder is $1/casa. (Its
# lines stand unindented for the here-documents among them.)
fixture() {
HOME="$1/casa" XDG_DATA_HOME="$1/casa/.local/share"
export HOME XDG_DATA_HOME
dati="$XDG_DATA_HOME/Brevano"
grande="$HOME/progetti/grande"
sito="$grande/sito"
mkdir -p "$sito/src" "$dati/Generale" "$dati/sessioni"
chmod 700 "$dati" "$dati/sessioni"

# The git repository: HEAD on a loose branch, more branches packed.
git="$sito/.git"
mkdir -p "$git/refs/heads/lavoro" "$git/objects" "$git/refs/tags"
commit=0123456789abcdef0123456789abcdef01234567
echo "ref: refs/heads/main" >"$git/HEAD"
echo "$commit" >"$git/refs/heads/main"
echo "$commit" >"$git/refs/heads/lavoro/menu"
awk -v c="$commit" 'BEGIN {
    print "# pack-refs with: peeled fully-peeled sorted"
    for (i = 0; i < 500; i++) printf "%s refs/heads/ramo-%04d\n", c, i
    for (i = 0; i < 500; i++) printf "%s refs/tags/v%d.%d\n", c, i / 10, i % 10
}' >"$git/packed-refs"

# A project notebook with `decisioni` entries in «Decisioni»: 1,060 make
# about 100 KB.
quaderno() {
    awk -v decisioni="$1" 'BEGIN {
    print "# Brevano — sito\n"
    print "Quaderno condiviso fra le AI che lavorano su questo progetto."
    print "Lo leggono all'\''inizio di ogni sessione e lo aggiornano quando finiscono un lavoro.\n"
    print "## Direttive"
    for (i = 0; i < 30; i++) printf "- 2026-11-%02d · Direttiva numero %d: rispondi in italiano e tieni le righe brevi.\n", i % 28 + 1, i
    print "\n## Stato"
    for (i = 0; i < 40; i++) printf "- Il modulo %d funziona; mancano i test di integrazione e la pagina di aiuto.\n", i
    print "\n## Decisioni"
    for (i = 0; i < decisioni; i++) printf "- 2026-%02d-%02d · Decisione %d: usiamo la stessa libreria per tutto il progetto.\n", i % 12 + 1, i % 28 + 1, i
    print "\n## Da fare"
    for (i = 0; i < 150; i++) printf "- Cosa da fare %d: controllare il menu e aggiornare la guida.\n", i
    print "\n## Rami"
    print "- main · 2026-12-16 18:00 · claude · stabile"
    print "- lavoro/menu · 2026-12-17 09:00 · codex · menu nuovo"
    print "- ramo-0042 · 2026-12-10 10:00 · gemini · prova"
    print "\n## Chi ci lavora adesso"
    print "- 2026-12-17 09:30 · codex · menu · src/menu/"
}'
}
quaderno 1060 >"$sito/BREVANO.md"

# The 5 MB notebook, in a copy of the repository.
enorme="$grande/enorme"
mkdir -p "$enorme/src"
cp -R "$git" "$enorme/.git"
quaderno 63000 >"$enorme/BREVANO.md"

cat >"$grande/BREVANO.md" <<'EOF'
# Brevano — grande

## Direttive
- 2026-10-01 · Ogni progetto qui dentro usa la stessa licenza.

## Stato
- Tre progetti attivi.

## Chi ci lavora adesso
EOF

cat >"$dati/Generale/BREVANO.md" <<'EOF'
# Brevano — Generale

## Direttive
- 2026-09-01 · Rispondi sempre in italiano.
- 2026-09-02 · Mai emoji nei messaggi di commit.

## Stato

## Chi ci lavora adesso
EOF

# 1,000 snapshots of other chats, one to six days old (pruning keeps them).
awk -v d="$dati/sessioni" -v n="$sito/BREVANO.md" 'BEGIN {
    for (i = 0; i < 1000; i++) {
        f = sprintf("%s/claude-%x.json", d, 1000003 * i + 17)
        printf "{\"data\":\"2026-12-15T10:00:00Z\",\"quaderni\":{\"%s\":\"# Brevano\\n## Direttive\\n- %d\\n\"}}", n, i >f
        close(f)
    }
}'
i=0
for f in "$dati"/sessioni/*.json; do
    touch -d "@$(( $(date +%s) - 86400 - (i % 5) * 86400 ))" "$f"
    i=$((i + 1))
done
chmod 600 "$dati"/sessioni/*.json

# A read log of 10,000 notebooks.
awk 'BEGIN {
    print "{\n  \"perAgente\" : {\n    \"codex\" : {\n      \"agente\" : \"codex\",\n      \"data\" : \"2026-12-16T10:00:00Z\",\n      \"quaderno\" : \"\\/casa\\/p0\\/BREVANO.md\"\n    }\n  },\n  \"perQuaderno\" : {"
    for (i = 0; i < 10000; i++) {
        printf "    \"\\/casa\\/progetti\\/p%05d\\/BREVANO.md\" : {\n      \"agente\" : \"codex\",\n      \"data\" : \"2026-12-16T10:00:00Z\",\n      \"quaderno\" : \"\\/casa\\/progetti\\/p%05d\\/BREVANO.md\"\n    }%s\n", i, i, (i < 9999 ? "," : "")
    }
    print "  }\n}"
}' >"$dati/letture.json"

# The hook events: a chat start and a later tool use of the same chat.
evento="$1/evento.json"
printf '{"session_id":"d9b7037e-1075-484b-9913-36073663eccc","transcript_path":"%s/.claude/projects/sito/d9b7037e.jsonl","cwd":"%s","hook_event_name":"PostToolUse","tool_name":"Bash","tool_input":{"command":"npm test","description":"Run the tests"},"tool_use_id":"toolu_01"}' \
    "$HOME" "$sito/src" >"$evento"

eventoEnorme="$1/evento-enorme.json"
printf '{"session_id":"5e0f2a71-9c3d-4b8e-a6f1-0d2c4e6b8a90","cwd":"%s","hook_event_name":"SessionStart"}' \
    "$enorme/src" >"$eventoEnorme"

# One chat start stores the snapshot the change-notice runs compare with;
# the 5 MB chat start then runs with its own snapshot stored and unchanged,
# as when a chat is resumed. By then the notebooks have long been written:
# a chat start records a notebook's version only once its last change is
# two seconds old, and trusts it from then on.
sleep 3
"$2" claude <"$evento" >/dev/null
"$2" claude <"$eventoEnorme" >/dev/null
if [ -n "$("$2" claude cambi <"$evento")" ]; then
    echo "run.sh: unexpected notice" >&2
    exit 1
fi
}

# The hooks to measure, this build's first, each in a fixture of its own:
# folder $base/<number in this list>.
printf '%s\n' "$hook" "$@" >"$base/hooks"
n=0
while read -r programma; do
    mkdir -p "$base/$n"
    # In a subshell of its own, whose exit must not run the clean-up.
    (trap - EXIT INT TERM && fixture "$base/$n" "$programma")
    n=$((n + 1))
done <"$base/hooks"

# The shell line that runs the words $2 in fixture number $1.
comando() {
    d="$base/$1"
    printf "cd '%s' && HOME='%s' XDG_DATA_HOME='%s' %s" \
        "$d/casa/progetti/grande/sito/src" "$d/casa" "$d/casa/.local/share" "$2"
}
# A row's name: what it runs, and which hook when it is not this build's.
nome() { if [ "$1" -eq 0 ]; then echo "$2"; else echo "$2 [$3]"; fi; }

# hyperfine starts each command through the shell and subtracts the
# shell's own start-up; the event reaches standard input by redirection.
set -- --command-name "/bin/true" "/bin/true <'$base/0/evento.json'"
i=0
while read -r programma; do
    set -- "$@" \
        --command-name "$(nome $i "brevano-hook claude cambi (nothing changed)" "$programma")" \
        "$(comando $i "'$programma' claude cambi <'$base/$i/evento.json'")" \
        --command-name "$(nome $i "brevano-hook claude (chat start)" "$programma")" \
        "$(comando $i "'$programma' claude <'$base/$i/evento.json'")" \
        --command-name "$(nome $i "brevano-hook claude (chat start, 5 MB)" "$programma")" \
        "$(comando $i "'$programma' claude <'$base/$i/evento-enorme.json'")"
    i=$((i + 1))
done <"$base/hooks"
csv="$base/risultati.csv"
hyperfine --style basic --warmup 10 --min-runs 100 --export-csv "$csv" "$@"

# Medians: a busy machine's outliers move means far more. The figures are
# taken by the CSV header's column names, and a quoted field (a name holding
# a comma) is one field.
echo
awk '
function campi(riga, f,    n, i, c, campo, dentro) {
    n = 0; campo = ""; dentro = 0
    for (i = 1; i <= length(riga); i++) {
        c = substr(riga, i, 1)
        if (dentro && c == "\"" && substr(riga, i + 1, 1) == "\"") { campo = campo c; i++ }
        else if (c == "\"") dentro = !dentro
        else if (c == "," && !dentro) { f[++n] = campo; campo = "" }
        else campo = campo c
    }
    f[++n] = campo
    return n
}
NR == 1 { n = campi($0, testa); for (i = 1; i <= n; i++) colonna[testa[i]] = i; next }
{
    campi($0, f)
    nome = f[colonna["command"]]; mediana = f[colonna["median"]]
    if (NR == 2) { base = mediana; printf "%-62s %8.3f ms (median)\n", nome, mediana * 1000; next }
    rapporto = mediana / base
    budget = (index(nome, "cambi") || index(nome, "5 MB")) ? 3 : 6
    printf "%-62s %8.3f ms (median) %6.2f x /bin/true, budget %d x: %s\n", nome, mediana * 1000,
        rapporto, budget, (rapporto <= budget ? "within" : "OVER")
}' "$csv"

# The instructions (callgrind) of a chat start in fixture number $1 with the
# event file $2, for the hook program $3: "<hook process> <process left
# behind>", in millions; "-" when it leaves none behind.
istruzioni() {
    uscite=$(mktemp -d "$base/callgrind-XXXXXX")
    d="$base/$1"
    (trap - EXIT INT TERM && cd "$d/casa/progetti/grande/sito/src" &&
        exec env HOME="$d/casa" XDG_DATA_HOME="$d/casa/.local/share" valgrind --tool=callgrind \
            --callgrind-out-file="$uscite/%p" "$3" claude <"$d/$2" >/dev/null 2>&1) &
    padre=$!
    wait "$padre" || true
    # A process left behind runs under valgrind too, and writes its figures
    # when it ends (within ten minutes).
    volte=0
    while pgrep -f -- "callgrind-out-file=$uscite/" >/dev/null && [ "$volte" -lt 1200 ]; do
        sleep 0.5
        volte=$((volte + 1))
    done
    # A child's figures include what its parent ran before the fork.
    figlio=-
    for f in "$uscite"/*; do
        totale=$(awk '/^totals:/ { print $2 }' "$f")
        if [ "$f" = "$uscite/$padre" ]; then proprio=$totale; else figlio=$totale; fi
    done
    awk -v a="$proprio" -v b="$figlio" \
        'BEGIN { printf "%.1f %s\n", a / 1e6, (b == "-" || b == "" ? "-" : sprintf("%.1f", (b - a) / 1e6)) }'
}

# Fills the read log's journal in fixture number $1 with reads until it is
# as large as the log, so that the next chat start folds it into the log.
giornalePieno() {
    log="$base/$1/casa/.local/share/Brevano/letture.json"
    awk -v n="$(wc -c <"$log")" 'BEGIN {
        for (s = 0; s < n; s += length(r) + 1) {
            r = sprintf("{\"agente\":\"codex\",\"data\":\"2026-12-16T10:00:00Z\",\"quaderni\":[\"/casa/progetti/p%05d/BREVANO.md\"]}", s % 10000)
            print r
        }
    }' >"$log.giornale"
}

if command -v valgrind >/dev/null; then
    echo
    echo "Instructions (callgrind), millions: the hook process, and any process it leaves"
    echo "behind. A chat start appends its read to the read log's journal; the one that"
    echo "finds the journal as large as the log of 10,000 notebooks folds it into the log"
    echo "in the background. Goal: the read log's cost per chat start (folding spread"
    echo "over the chat starts between two folds) at most 2 x the chat start"
    i=0
    while read -r programma; do
        for caso in "chat start:evento.json" "chat start, 5 MB:evento-enorme.json" \
            "chat start that folds the read log:evento.json"; do
            # Chat starts between two folds: the log's size over one read's
            # line (the last one in the journal, else about 200 bytes).
            volte=1
            if [ "${caso%%:*}" = "chat start that folds the read log" ]; then
                d="$base/$i/casa/.local/share/Brevano"
                riga=$(tail -n 1 "$d/letture.json.giornale" 2>/dev/null | wc -c)
                [ "$riga" -gt 0 ] || riga=200
                volte=$(($(wc -c <"$d/letture.json") / riga))
                giornalePieno "$i"
            fi
            set -- $(istruzioni "$i" "${caso#*:}" "$programma")
            printf '%-62s %9s %9s' "$(nome $i "brevano-hook claude (${caso%%:*})" "$programma")" "$1" "$2"
            if [ "$2" = - ]; then
                echo
                continue
            fi
            awk -v a="$1" -v b="$2" -v v="$volte" 'BEGIN {
                r = b / v / a
                printf "  every %d: %.3f M a chat start, %.3f x: %s\n", v, b / v, r, (r <= 2 ? "within" : "OVER") }'
        done
        i=$((i + 1))
    done <"$base/hooks"
fi

# The application's refresh cycle, measured on its model alone.
modello=$(dirname "$hook")/../bench/progetti_bench
if [ -x "$modello" ]; then
    echo
    "$modello"
fi

# Agents' writes racing the application's own rewrites: nothing may be lost.
stress=$(dirname "$hook")/../bench/scritture_stress
if [ -x "$stress" ]; then
    echo
    # A line lost or a notice raised is reported, and the benches go on.
    "$stress" "${STRESS_SECONDI:-20}" || echo "run.sh: the stress run lost lines or raised notices" >&2
fi

# Chat starts with many linked folders or branches, and the operations on a
# slow project folder, for every hook measured above.
echo
tail -n +2 "$base/hooks" | xargs -d '\n' "$(dirname "$0")/crescita.sh" "$build"
if command -v strace >/dev/null; then
    echo
    tail -n +2 "$base/hooks" | xargs -d '\n' "$(dirname "$0")/cartella_lenta.sh" "$build"
fi

# The tray application's start against a bare Qt tray, and its idle cost with
# linked folders, on a virtual display.
if [ -x "$build/app/brevano" ] && command -v Xvfb >/dev/null && command -v trayer >/dev/null &&
    command -v xdotool >/dev/null; then
    echo
    "$(dirname "$0")/avvio.sh" "$build"
    if command -v xfwm4 >/dev/null; then
        echo
        "$(dirname "$0")/vassoio_collegati.sh" "$build"
    fi
fi
