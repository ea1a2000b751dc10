#include "core/notebook/quaderni_cartella.hpp"

#include <sys/stat.h>

#include "core/base/file.hpp"
#include "core/base/testo.hpp"
#include "core/notebook/quaderno.hpp"

extern char** environ;

namespace Quaderno {

namespace {

// Whether something that is not a folder exists at the path (links followed).
bool fileNonCartella(const std::string& percorso) {
    struct stat info;
    return stat(percorso.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

// The texts of a JSON value that is a list of texts; nothing for anything else.
std::vector<std::string> listaDiTesti(const Json::Valore& evento, const char* chiave) {
    auto trovato = evento.find(chiave);
    if (trovato == evento.end() || !trovato->is_array()) return {};
    std::vector<std::string> testi;
    for (const Json::Valore& elemento : *trovato) {
        if (!elemento.is_string()) return {};
        testi.push_back(elemento.get<std::string>());
    }
    return testi;
}

// The general notebook's text when it holds at least one entry.
std::optional<std::string> testoGeneraleUtile() {
    std::optional<std::string> testo = File::testo(percorsoGenerale());
    if (!testo) return std::nullopt;
    for (const auto& [id, voci] : righe(*testo))
        if (!voci.empty()) return testo;
    return std::nullopt;
}

}  // namespace

Ambiente ambienteDelProcesso() {
    Ambiente ambiente;
    for (char** voce = environ; *voce != nullptr; ++voce) {
        std::string_view testo(*voce);
        std::size_t uguale = testo.find('=');
        if (uguale == std::string_view::npos) continue;
        ambiente.emplace(testo.substr(0, uguale), testo.substr(uguale + 1));
    }
    return ambiente;
}

std::optional<std::string> trovaRisolto(std::string cartella, const std::string& casa) {
    while (true) {
        std::string quaderno = Percorsi::unisci(cartella, nomeFile);
        if (fileNonCartella(quaderno)) return quaderno;
        if (cartella == casa) return std::nullopt;
        std::string genitore = Percorsi::cartellaDi(cartella);
        if (genitore == cartella) return std::nullopt;
        cartella = std::move(genitore);
    }
}

std::optional<std::string> trova(const std::string& da, const std::string& casa) {
    return trovaRisolto(Percorsi::risolvi(da), Percorsi::risolvi(casa));
}

namespace {

// trovaCatena() for a folder and a home folder whose links are resolved.
std::vector<std::string> trovaCatenaRisolta(std::string cartella, const std::string& limite) {
    std::vector<std::string> catena;
    while (catena.size() < limiteCatena) {
        std::optional<std::string> quaderno = trovaRisolto(cartella, limite);
        if (!quaderno) break;
        catena.push_back(*quaderno);
        // The walk ran on resolved folders, so the notebook's folder is one.
        std::string suo = Percorsi::cartellaDi(*quaderno);
        if (suo == limite) break;
        cartella = Percorsi::cartellaDi(suo);
        if (cartella == suo) break;
    }
    return catena;
}

}  // namespace

std::vector<std::string> trovaCatena(const std::string& da, const std::string& casa) {
    return trovaCatenaRisolta(Percorsi::risolvi(da), Percorsi::risolvi(casa));
}

std::optional<std::string> cartellaDiLavoro(const Json::Valore& evento, const Ambiente& ambiente) {
    std::vector<std::string> candidate;
    if (evento.is_object()) {
        if (auto cwd = evento.find("cwd"); cwd != evento.end() && cwd->is_string())
            candidate.push_back(cwd->get<std::string>());
        for (const char* chiave : {"workspace_roots", "workspacePaths"}) {
            std::vector<std::string> lista = listaDiTesti(evento, chiave);
            candidate.insert(candidate.end(), lista.begin(), lista.end());
        }
    }
    if (auto cursor = ambiente.find("CURSOR_PROJECT_DIR"); cursor != ambiente.end())
        candidate.push_back(cursor->second);
    // File::cartella takes a path holding NUL for no folder.
    for (const std::string& candidata : candidate)
        if (!candidata.empty() && File::cartella(candidata)) return candidata;
    return std::nullopt;
}

bool domandaDiUnTool(const Ambiente& ambiente) {
    auto valore = ambiente.find("TESSARO_DOMANDA_DI");
    return valore != ambiente.end() && !Testo::rifila(valore->second).empty();
}

std::optional<std::string> generaleUtile() {
    if (!testoGeneraleUtile()) return std::nullopt;
    return percorsoGenerale();
}

Json::Valore evento(std::string_view ingresso) {
    std::optional<Json::Valore> valore = Json::leggi(ingresso);
    if (!valore || !valore->is_object()) return Json::Valore::object();
    return std::move(*valore);
}

QuaderniChat quaderniPer(std::string_view ingresso, const std::string& cartellaCorrente,
                         const Ambiente& ambiente) {
    return quaderniPerEvento(evento(ingresso), cartellaCorrente, ambiente);
}

QuaderniChat quaderniPerEvento(const Json::Valore& evento, const std::string& cartellaCorrente,
                               const Ambiente& ambiente, Rami::Cerca git) {
    QuaderniChat quaderni;
    quaderni.cartellaChat = cartellaDiLavoro(evento, ambiente).value_or(cartellaCorrente);
    const std::string casa = Percorsi::risolvi(Percorsi::casa());
    // The working folder is resolved once for both lookups (on a network
    // share each look at it is waited for). A folder is absolute but when
    // the current folder is gone; then it lies in no repository.
    const std::string risolta = Percorsi::risolvi(quaderni.cartellaChat);
    if (risolta.starts_with('/')) quaderni.posizione = Rami::posizioneRisolta(risolta, casa, git);
    const bool separata = quaderni.posizione && quaderni.posizione->separata();
    quaderni.cartella = separata
                            ? Rami::cartellaPrincipale(quaderni.cartellaChat, *quaderni.posizione)
                            : quaderni.cartellaChat;

    std::vector<std::string> catena =
        trovaCatenaRisolta(separata ? Percorsi::risolvi(quaderni.cartella) : risolta, casa);
    if (!catena.empty()) {
        quaderni.progetto = catena.front();
        quaderni.superiori.assign(catena.begin() + 1, catena.end());
    }
    quaderni.testoGenerale = testoGeneraleUtile();
    if (quaderni.testoGenerale) quaderni.generale = percorsoGenerale();
    return quaderni;
}

}  // namespace Quaderno
