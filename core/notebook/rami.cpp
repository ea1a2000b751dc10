#include "core/notebook/rami.hpp"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <functional>

#include "core/base/file.hpp"
#include "core/base/testo.hpp"
#include "core/notebook/quaderno.hpp"

namespace Rami {

namespace {

// ".git" files, HEAD and commondir hold one short line; anything larger is
// not git's.
constexpr std::size_t tettoPiccolo = 64 * 1024;

constexpr std::string_view prefissoRamo = "ref: refs/heads/";
constexpr std::string_view prefissoStaccato = "commit ";
constexpr std::string_view separatore = " · ";

// The path made absolute against the current folder.
std::string assoluto(const std::string& percorso) {
    if (percorso.starts_with('/')) return percorso;
    char buffer[PATH_MAX];
    if (getcwd(buffer, sizeof buffer) == nullptr) return "/" + percorso;
    return Percorsi::unisci(buffer, percorso);
}

// A path read from a git file, taken relative to `base` unless absolute,
// then normalised without resolving links.
std::string relativoA(const std::string& base, std::string_view percorso) {
    if (percorso.starts_with('/')) return Percorsi::normalizza(percorso);
    return Percorsi::normalizza(base + "/" + std::string(percorso));
}

// The branch of a git folder's HEAD: a local branch name, "commit " and seven
// characters for a detached head, or nothing.
std::optional<std::string> ramoDiGitdir(const std::string& gitdir) {
    std::optional<std::string> head = File::testo(gitdir + "/HEAD", tettoPiccolo);
    if (!head) return std::nullopt;
    std::string_view testo = Testo::rifilaTutto(*head);
    if (testo.starts_with(prefissoRamo)) {
        std::string_view ramo = testo.substr(prefissoRamo.size());
        if (ramo.empty()) return std::nullopt;
        return std::string(ramo);
    }
    if (Testo::caratteri(testo) > 6 && !testo.starts_with("ref:"))
        return std::string(prefissoStaccato) + std::string(Testo::primi(testo, 7));
    return std::nullopt;
}

// The git folder named by the "gitdir:" line of the ".git" file read in
// `cartella`; nothing when it could not be read.
std::optional<std::string> gitdirDiFile(const std::string& cartella, const File::Contenuto& file) {
    if (!file.letto()) return std::nullopt;
    for (const std::string& riga : Testo::righe(file.testo)) {
        if (riga.starts_with("gitdir:"))
            return relativoA(cartella, Testo::rifila(std::string_view(riga).substr(7)));
    }
    return std::nullopt;
}

// The type of what is at the path, links not followed; nothing when nothing
// is there (a path holding NUL names nothing).
std::optional<mode_t> tipo(const std::string& percorso) {
    struct stat info;
    if (percorso.find('\0') != std::string::npos || lstat(percorso.c_str(), &info) != 0)
        return std::nullopt;
    return info.st_mode & S_IFMT;
}

// The common git folder of a linked git folder: its "commondir", else itself.
std::string comuneDi(const std::string& gitdir) {
    std::optional<std::string> testo = File::testo(gitdir + "/commondir", tettoPiccolo);
    if (!testo) return gitdir;
    return relativoA(gitdir, Testo::rifilaTutto(*testo));
}

}  // namespace

std::optional<Posizione> posizione(const std::string& da, const std::string& casa) {
    return posizioneRisolta(Percorsi::risolvi(assoluto(da)), Percorsi::risolvi(assoluto(casa)));
}

std::optional<Posizione> posizioneRisolta(std::string cartella, const std::string& limite,
                                          Cerca cerca) {
    std::string dotGit;
    std::optional<mode_t> tipoGit;  // what ".git" is, links not followed
    bool dotGitCartella = false;    // whether ".git" is a folder, or a link to one
    File::Contenuto fileGit;        // else the ".git" file
    while (true) {
        if (cartella == limite) return std::nullopt;
        dotGit = Percorsi::unisci(cartella, ".git");
        if ((tipoGit = tipo(dotGit))) {
            dotGitCartella = *tipoGit == S_IFDIR || (*tipoGit == S_IFLNK && File::cartella(dotGit));
            if (dotGitCartella) break;
            // A dangling link (or an entry gone meanwhile) is no ".git".
            fileGit = File::leggi(dotGit, tettoPiccolo);
            if (fileGit.stato != File::Stato::mancante) break;
        }
        std::string genitore = Percorsi::cartellaDi(cartella);
        if (genitore == cartella) return std::nullopt;
        cartella = std::move(genitore);
    }

    // A ".git" folder makes a main worktree.
    if (cerca == Cerca::soloSeparata && *tipoGit == S_IFDIR) return std::nullopt;
    std::string gitdir = dotGit;
    std::string comune = dotGit;
    if (!dotGitCartella) {
        std::optional<std::string> indicata = gitdirDiFile(cartella, fileGit);
        if (!indicata) return std::nullopt;
        gitdir = std::move(*indicata);
        comune = comuneDi(gitdir);
    }

    std::optional<std::string> ramo = ramoDiGitdir(gitdir);
    if (!ramo) return std::nullopt;

    Posizione p;
    p.ramo = std::move(*ramo);
    if (*tipoGit == S_IFDIR) {
        // A ".git" folder, no link, in a resolved folder: its paths are
        // resolved already.
        p.principale = cartella;
        p.cartellaGit = std::move(comune);
    } else {
        p.principale = Percorsi::risolvi(
            Percorsi::nome(comune) == ".git" ? Percorsi::cartellaDi(comune) : cartella);
        p.cartellaGit = Percorsi::risolvi(comune);
    }
    p.radice = std::move(cartella);
    if (cerca == Cerca::soloSeparata && !p.separata()) return std::nullopt;
    return p;
}

std::string cartellaPrincipale(const std::string& di, const Posizione& posizione) {
    if (!posizione.separata()) return di;
    const std::string& radice = posizione.radice;
    std::string risolto = Percorsi::risolvi(assoluto(di));
    if (risolto == radice) return posizione.principale;
    // Only a folder inside the worktree has a place in the main one.
    bool dentro =
        risolto.starts_with(radice) && (radice.ends_with('/') || risolto[radice.size()] == '/');
    if (!dentro) return posizione.principale;
    std::string candidato =
        Percorsi::unisci(posizione.principale, std::string_view(risolto).substr(radice.size()));
    return File::cartella(candidato) ? candidato : posizione.principale;
}

std::string_view ramoDiRiga(std::string_view riga) {
    return Testo::rifila(riga.substr(0, riga.find(separatore)));
}

bool nomeValido(std::string_view ramo) {
    if (ramo.empty() || ramo == "@" || ramo.ends_with('.')) return false;
    if (ramo.find("..") != std::string_view::npos || ramo.find("@{") != std::string_view::npos)
        return false;
    // The bytes no branch name holds: controls, DEL and " ~^:?*[\".
    static constexpr std::array<bool, 256> vietati = [] {
        std::array<bool, 256> v{};
        for (int c = 0; c < 0x20; ++c) v[c] = true;
        v[0x7f] = true;
        for (unsigned char c : std::string_view(" ~^:?*[\\")) v[c] = true;
        return v;
    }();
    for (unsigned char c : ramo)
        if (vietati[c]) return false;
    // Every "/"-separated component: not empty, not hidden, not a lock file.
    std::size_t inizio = 0;
    while (true) {
        std::size_t fine = ramo.find('/', inizio);
        std::string_view parte = ramo.substr(inizio, fine - inizio);
        if (parte.empty() || parte.starts_with('.') || parte.ends_with(".lock")) return false;
        if (fine == std::string_view::npos) return true;
        inizio = fine + 1;
    }
}

Riferimenti::Riferimenti(std::string cartellaGit) : cartellaGit_(std::move(cartellaGit)) {}

void Riferimenti::leggiImpaccati() {
    impaccati_ = File::testo(cartellaGit_ + "/packed-refs").value_or("");
    if (impaccati_.empty()) return;
    // A file read is within File::tettoLettura: every offset fits.
    static_assert(File::tettoLettura < libero);
    const std::string_view testo = impaccati_;
    std::size_t righe = 1;
    for (std::size_t accapo = 0; (accapo = testo.find('\n', accapo)) != std::string_view::npos;
         ++accapo)
        ++righe;
    posti_.assign(std::bit_ceil(2 * righe), libero);
    const std::size_t maschera = posti_.size() - 1;
    // A line names a branch when it ends with " refs/heads/" and the name;
    // names hold no blank, so the marker begins at the line's last blank.
    constexpr std::string_view segno = "refs/heads/";
    Testo::perRiga(testo, [&](std::string_view riga) {
        const std::size_t spazio = riga.rfind(' ');
        if (spazio == std::string_view::npos) return;
        const std::string_view dopo = riga.substr(spazio + 1);
        if (!dopo.starts_with(segno)) return;
        const std::string_view nome = dopo.substr(segno.size());
        std::size_t posto = std::hash<std::string_view>{}(nome);
        while (posti_[posto &= maschera] != libero) ++posto;
        posti_[posto] = static_cast<std::uint32_t>(nome.data() - testo.data());
    });
}

bool Riferimenti::impaccato(std::string_view ramo) const {
    if (posti_.empty()) return false;
    const std::size_t maschera = posti_.size() - 1;
    for (std::size_t posto = std::hash<std::string_view>{}(ramo);; ++posto) {
        const std::uint32_t inizio = posti_[posto &= maschera];
        if (inizio == libero) return false;
        const std::string_view dopo = std::string_view(impaccati_).substr(inizio);
        if (dopo.starts_with(ramo) && (dopo.size() == ramo.size() || dopo[ramo.size()] == '\n'))
            return true;
    }
}

bool Riferimenti::esiste(std::string_view ramo) {
    if (Testo::iniziaCon(ramo, prefissoStaccato)) return true;
    if (!nomeValido(ramo)) return false;
    if (!letti_) {
        leggiImpaccati();
        letti_ = true;
    }
    if (impaccato(ramo)) return true;
    return File::esiste(cartellaGit_ + "/refs/heads/" + std::string(ramo));
}

bool esiste(std::string_view ramo, const std::string& cartellaGit) {
    return Riferimenti(cartellaGit).esiste(ramo);
}

std::vector<std::string> scomparsi(const std::vector<std::string>& righe,
                                   const std::string& cartellaGit) {
    Riferimenti riferimenti(cartellaGit);
    std::vector<std::string> nomi;
    for (const std::string& riga : righe) {
        const std::string_view ramo = ramoDiRiga(riga);
        if (ramo.empty() || Testo::iniziaCon(ramo, prefissoStaccato)) continue;
        if (!riferimenti.esiste(ramo)) nomi.emplace_back(ramo);
    }
    return nomi;
}

std::string contesto(const Posizione& posizione, const std::vector<std::string>& righe,
                     const std::string& percorsoQuaderno) {
    const std::string* propria = nullptr;
    std::size_t altre = 0;
    for (const std::string& riga : righe) {
        if (ramoDiRiga(riga) != posizione.ramo)
            ++altre;
        else if (propria == nullptr)
            propria = &riga;
    }

    std::string testo = "--- Rami Git ---\n";
    testo += "Questa chat lavora sul ramo «" + posizione.ramo + "»";
    if (!posizione.separata())
        testo += ".\n";
    else
        testo += ", nella cartella separata " + posizione.radice +
                 " (git worktree). Il quaderno comune è " + percorsoQuaderno +
                 ": aggiorna quello, non una sua copia.\n";
    testo +=
        "Nel quaderno, la sezione «Rami» tiene una riga per ogni ramo:\n"
        "  - ramo · AAAA-MM-GG HH:MM · agente · a che punto è\n"
        "Quando finisci un lavoro, e prima di fermarti, aggiorna la riga del ramo «" +
        posizione.ramo +
        "»: cosa hai\n"
        "fatto, cosa resta, quali file hai toccato. Se non c'è, aggiungila (se manca la sezione, "
        "creala prima\n"
        "di «Chi ci lavora adesso»). Sostituisci solo la riga del tuo ramo. Le decisioni valide "
        "per tutto il\n"
        "progetto vanno sempre in «Decisioni».\n"
        "Prima di toccare file leggi le righe degli altri rami: non rifare e non disfare il loro "
        "lavoro; se\n"
        "toccano gli stessi file, avvisa l'utente.\n";
    if (propria != nullptr)
        testo += "Ultimo stato di questo ramo: " + *propria + "\n";
    else
        testo += "Questo ramo non ha ancora una riga.\n";
    if (altre > 0)
        testo += "Altri rami: " + std::to_string(altre) + " (leggili nella sezione «Rami»).\n";
    std::vector<std::string> spariti = scomparsi(righe, posizione.cartellaGit);
    if (!spariti.empty())
        testo +=
            "Rami del quaderno che non esistono più: " + Testo::unisci(spariti, ", ") +
            ". Se il loro lavoro è stato unito, proponi all'utente di togliere la loro riga.\n";
    return testo;
}

}  // namespace Rami
