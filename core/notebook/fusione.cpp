#include "core/notebook/fusione.hpp"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace Fusione {

namespace {

using Righe = std::vector<std::string_view>;

// The lines of a text, each with its line feed; the last one may lack it.
Righe righe(std::string_view testo) {
    Righe risultato;
    while (!testo.empty()) {
        const std::size_t fine = testo.find('\n');
        const std::size_t lunga = fine == std::string_view::npos ? testo.size() : fine + 1;
        risultato.push_back(testo.substr(0, lunga));
        testo.remove_prefix(lunga);
    }
    return risultato;
}

// The most cells the comparison of the changed middles may take: beyond
// that, two texts rewritten throughout are not worth a line-by-line merge.
constexpr std::size_t celleMassime = std::size_t{1} << 25;
constexpr int nessuna = -1;

// For each line of `a`, the line of `b` it matches in a longest common
// subsequence of the two, or nessuna. The common start and end are matched
// first; the rest by the classic table. Nothing when that table is too big.
std::optional<std::vector<int>> corrispondenze(const Righe& a, const Righe& b) {
    std::vector<int> di(a.size(), nessuna);
    std::size_t inizio = 0;
    while (inizio < a.size() && inizio < b.size() && a[inizio] == b[inizio]) {
        di[inizio] = static_cast<int>(inizio);
        ++inizio;
    }
    std::size_t fineA = a.size(), fineB = b.size();
    while (fineA > inizio && fineB > inizio && a[fineA - 1] == b[fineB - 1]) {
        --fineA;
        --fineB;
        di[fineA] = static_cast<int>(fineB);
    }
    const std::size_t n = fineA - inizio, m = fineB - inizio;
    if (n == 0 || m == 0) return di;
    if ((n + 1) * (m + 1) > celleMassime) return std::nullopt;
    // lunghezza[i][j]: the longest common subsequence of a[i..] and b[j..]
    // within the middles.
    std::vector<std::uint32_t> lunghezza((n + 1) * (m + 1), 0);
    auto cella = [&](std::size_t i, std::size_t j) -> std::uint32_t& {
        return lunghezza[i * (m + 1) + j];
    };
    for (std::size_t i = n; i-- > 0;)
        for (std::size_t j = m; j-- > 0;)
            cella(i, j) = a[inizio + i] == b[inizio + j]
                              ? cella(i + 1, j + 1) + 1
                              : std::max(cella(i + 1, j), cella(i, j + 1));
    for (std::size_t i = 0, j = 0; i < n && j < m;) {
        if (a[inizio + i] == b[inizio + j]) {
            di[inizio + i] = static_cast<int>(inizio + j);
            ++i;
            ++j;
        } else if (cella(i + 1, j) >= cella(i, j + 1)) {
            ++i;
        } else {
            ++j;
        }
    }
    return di;
}

// Appends lines da..a of `righe`.
void aggiungi(std::string& testo, const Righe& righe, std::size_t da, std::size_t a) {
    for (std::size_t i = da; i < a; ++i) testo += righe[i];
}

// Whether lines xDa..xA of `x` are lines yDa..yA of `y`.
bool uguali(const Righe& x, std::size_t xDa, std::size_t xA, const Righe& y, std::size_t yDa,
            std::size_t yA) {
    return std::equal(
        x.begin() + static_cast<std::ptrdiff_t>(xDa), x.begin() + static_cast<std::ptrdiff_t>(xA),
        y.begin() + static_cast<std::ptrdiff_t>(yDa), y.begin() + static_cast<std::ptrdiff_t>(yA));
}

// Merges a stretch where both sides changed base's lines `o` into `a` and
// `b`: a line of base stays only where both kept it, and every line a side
// added stays, in place, ours before theirs. False, adding nothing, when
// both removed a line of base and both added lines there: the same lines
// rewritten two ways.
bool unisciTratto(const Righe& o, const Righe& a, const Righe& b, std::string& unito) {
    const std::optional<std::vector<int>> inA = corrispondenze(o, a);
    const std::optional<std::vector<int>> inB = corrispondenze(o, b);
    if (!inA || !inB) return false;
    bool tolteDaEntrambi = false;
    std::size_t tenuteA = 0, tenuteB = 0;
    for (std::size_t p = 0; p < o.size(); ++p) {
        tolteDaEntrambi = tolteDaEntrambi || ((*inA)[p] == nessuna && (*inB)[p] == nessuna);
        tenuteA += (*inA)[p] != nessuna;
        tenuteB += (*inB)[p] != nessuna;
    }
    if (tolteDaEntrambi && a.size() > tenuteA && b.size() > tenuteB) return false;
    std::size_t j = 0, k = 0;
    for (std::size_t p = 0; p < o.size(); ++p) {
        if ((*inA)[p] != nessuna) aggiungi(unito, a, j, static_cast<std::size_t>((*inA)[p]));
        if ((*inB)[p] != nessuna) aggiungi(unito, b, k, static_cast<std::size_t>((*inB)[p]));
        if ((*inA)[p] != nessuna) j = static_cast<std::size_t>((*inA)[p]) + 1;
        if ((*inB)[p] != nessuna) k = static_cast<std::size_t>((*inB)[p]) + 1;
        if ((*inA)[p] != nessuna && (*inB)[p] != nessuna) unito += o[p];
    }
    aggiungi(unito, a, j, a.size());
    aggiungi(unito, b, k, b.size());
    return true;
}

}  // namespace

std::optional<std::string> treVie(std::string_view base, std::string_view nostro,
                                  std::string_view loro) {
    if (nostro == loro || loro == base) return std::string(nostro);
    if (nostro == base) return std::string(loro);
    const Righe o = righe(base), a = righe(nostro), b = righe(loro);
    const std::optional<std::vector<int>> inA = corrispondenze(o, a);
    const std::optional<std::vector<int>> inB = corrispondenze(o, b);
    if (!inA || !inB) return std::nullopt;
    std::string unito;
    std::size_t i = 0, j = 0, k = 0;  // in base, ours, theirs
    while (true) {
        // The lines all three hold, in step.
        while (i < o.size() && (*inA)[i] == static_cast<int>(j) &&
               (*inB)[i] == static_cast<int>(k)) {
            unito += o[i];
            ++i;
            ++j;
            ++k;
        }
        if (i == o.size() && j == a.size() && k == b.size()) return unito;
        // A stretch where they differ, up to the next line of base that both
        // still hold.
        std::size_t fine = i;
        while (fine < o.size() && ((*inA)[fine] == nessuna || (*inB)[fine] == nessuna)) ++fine;
        const std::size_t fineA =
            fine < o.size() ? static_cast<std::size_t>((*inA)[fine]) : a.size();
        const std::size_t fineB =
            fine < o.size() ? static_cast<std::size_t>((*inB)[fine]) : b.size();
        const bool nostroUguale = uguali(o, i, fine, a, j, fineA);
        const bool loroUguale = uguali(o, i, fine, b, k, fineB);
        if (nostroUguale) {
            aggiungi(unito, b, k, fineB);
        } else if (loroUguale || uguali(a, j, fineA, b, k, fineB)) {
            aggiungi(unito, a, j, fineA);
        } else if (!unisciTratto(Righe(o.begin() + static_cast<std::ptrdiff_t>(i),
                                       o.begin() + static_cast<std::ptrdiff_t>(fine)),
                                 Righe(a.begin() + static_cast<std::ptrdiff_t>(j),
                                       a.begin() + static_cast<std::ptrdiff_t>(fineA)),
                                 Righe(b.begin() + static_cast<std::ptrdiff_t>(k),
                                       b.begin() + static_cast<std::ptrdiff_t>(fineB)),
                                 unito)) {
            return std::nullopt;
        }
        i = fine;
        j = fineA;
        k = fineB;
    }
}

}  // namespace Fusione
