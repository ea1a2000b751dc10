#!/bin/sh
# Whole-process latency of brevano-hook, measured with hyperfine side by side
# with /bin/true on a realistic fixture: a git repository (made by hand, with
# loose and packed branches), a 100 KB project notebook inside an enclosing
# project, a general notebook, 1,000 snapshots of other chats and a read log
# of 10,000 notebooks; and the chat start of a 5 MB notebook in a copy of the
# repository beside it.
#
#   ./bench/run.sh <build folder>
#
# Budgets: the change notice with nothing changed at most 3 x /bin/true, the
# chat start at most 6 x /bin/true. The 5 MB chat start has no budget: its
# figure shows how the cost grows with the notebook.
set -eu

build=${1:?usage: bench/run.sh <build folder>}
hook=$(cd "$build" && pwd)/hook/brevano-hook
[ -x "$hook" ] || { echo "run.sh: $hook is missing: build first" >&2; exit 1; }
command -v hyperfine >/dev/null || { echo "run.sh: hyperfine is missing" >&2; exit 1; }

base=$(mktemp -d "${TMPDIR:-/tmp}/brevano-bench-XXXXXX")
# Chat starts record their reads in background processes that may still be
# writing when the measurements end: let them finish before cleaning up.
cleanup() {
    if command -v pgrep >/dev/null; then
        while pgrep -f "$hook" >/dev/null; do sleep 0.5; done
    fi
    rm -rf "$base"
}
trap cleanup EXIT INT TERM
export HOME="$base/casa" XDG_DATA_HOME="$base/casa/.local/share" TZ=Europe/Rome LC_ALL=C
unset TESSARO_DOMANDA_DI CURSOR_PROJECT_DIR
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
evento="$base/evento.json"
printf '{"session_id":"d9b7037e-1075-484b-9913-36073663eccc","transcript_path":"%s/.claude/projects/sito/d9b7037e.jsonl","cwd":"%s","hook_event_name":"PostToolUse","tool_name":"Bash","tool_input":{"command":"npm test","description":"Run the tests"},"tool_use_id":"toolu_01"}' \
    "$HOME" "$sito/src" >"$evento"

eventoEnorme="$base/evento-enorme.json"
printf '{"session_id":"5e0f2a71-9c3d-4b8e-a6f1-0d2c4e6b8a90","cwd":"%s","hook_event_name":"SessionStart"}' \
    "$enorme/src" >"$eventoEnorme"

# One chat start stores the snapshot the change-notice runs compare with;
# the 5 MB chat start then runs with its own snapshot stored and unchanged,
# as when a chat is resumed.
"$hook" claude <"$evento" >/dev/null
"$hook" claude <"$eventoEnorme" >/dev/null
[ -n "$("$hook" claude cambi <"$evento")" ] && { echo "run.sh: unexpected notice" >&2; exit 1; }

# hyperfine starts each command through the shell and subtracts the
# shell's own start-up; the event reaches standard input by redirection.
csv="$base/risultati.csv"
cd "$sito/src"
hyperfine --style basic --warmup 10 --min-runs 100 --export-csv "$csv" \
    --command-name "/bin/true" "/bin/true <'$evento'" \
    --command-name "brevano-hook claude cambi (nothing changed)" "'$hook' claude cambi <'$evento'" \
    --command-name "brevano-hook claude (chat start)" "'$hook' claude <'$evento'" \
    --command-name "brevano-hook claude (chat start, 5 MB)" "'$hook' claude <'$eventoEnorme'"

# Medians: a busy machine's outliers move means far more.
echo
awk -F, 'NR == 2 { base = $4; printf "%-45s %8.3f ms (median)\n", $1, $4 * 1000 }
    NR > 2 {
        ratio = $4 / base
        printf "%-45s %8.3f ms (median) %6.2f x /bin/true", $1, $4 * 1000, ratio
        if (NR > 4) { print ""; next }
        budget = (NR == 3 ? 3 : 6)
        printf ", budget %d x: %s\n", budget, (ratio <= budget ? "within" : "OVER")
    }' "$csv"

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
    "$stress" "${STRESS_SECONDI:-20}"
fi

# The tray application's start against a bare Qt tray, on a virtual display.
if [ -x "$build/app/brevano" ] && command -v Xvfb >/dev/null && command -v trayer >/dev/null &&
    command -v xdotool >/dev/null; then
    echo
    "$(dirname "$0")/avvio.sh" "$build"
fi
