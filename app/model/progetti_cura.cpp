// Notebook care: the loss check with its backup copies and notices, the
// removal of stale work lines, the directives pass and archiving, their two
// logs, restoring a copy, and the model's record of its own writes.
#include "app/model/progetti.hpp"

#include <algorithm>
#include <chrono>
#include <exception>
#include <set>
#include <system_error>

#include "core/base/file.hpp"
#include "core/base/json.hpp"
#include "core/base/percorsi.hpp"
#include "core/base/testo.hpp"
#include "core/notebook/archivio.hpp"
#include "core/notebook/lingua.hpp"
#include "core/notebook/quaderno.hpp"
#include "core/notebook/quaderno_scrivibile.hpp"
#include "core/notebook/righe_vecchie.hpp"

namespace {

// A notebook must have been left alone this long before it is reordered or
// archived.
constexpr auto quiete = std::chrono::seconds(120);
// A notebook changed less than this long ago may still be being written: the
// periodic passes leave it alone.
constexpr auto scrittura = std::chrono::seconds(2);

// The notebooks whose one-time directives pass is done.
constexpr const char* chiaveDirettive = "direttiveInCima";
constexpr const char* chiaveTolte = "righeTolte";
constexpr const char* chiaveSpostate = "righeSpostate";

// --- The logs' stored form ----------------------------------------------------
// A compact JSON array of objects keyed by the field names, dates as seconds
// since 2001; a stored log that does not read back whole is discarded.

Json::Valore json(const Progetti::RigaTolta& riga) {
    return {{"progetto", riga.progetto},
            {"riga", riga.riga},
            {"data", Preferenze::secondiDal2001(riga.data)}};
}

Json::Valore json(const Progetti::Spostamento& spostamento) {
    return {{"progetto", spostamento.progetto},
            {"decisioni", spostamento.decisioni},
            {"stato", spostamento.stato},
            {"dafare", spostamento.dafare},
            {"data", Preferenze::secondiDal2001(spostamento.data)}};
}

template <class T>
Dati codifica(const std::vector<T>& registro) {
    Json::Valore lista = Json::Valore::array();
    for (const T& voce : registro) lista.push_back(json(voce));
    return Dati{Json::scrivi(lista)};
}

std::optional<int> interoDi(const Json::Valore& oggetto, const char* chiave) {
    auto membro = oggetto.find(chiave);
    if (membro == oggetto.end() || !membro->is_number_integer()) return std::nullopt;
    return membro->get<int>();
}

std::optional<Date::Istante> dataDi(const Json::Valore& oggetto, const char* chiave) {
    auto membro = oggetto.find(chiave);
    if (membro == oggetto.end() || !membro->is_number()) return std::nullopt;
    return Preferenze::dalSecondi2001(membro->get<double>());
}

std::optional<Progetti::RigaTolta> decodifica(const Json::Valore& v, Progetti::RigaTolta*) {
    auto progetto = Json::testo(v, "progetto");
    auto riga = Json::testo(v, "riga");
    auto data = dataDi(v, "data");
    if (!progetto || !riga || !data) return std::nullopt;
    return Progetti::RigaTolta{*progetto, *riga, *data};
}

std::optional<Progetti::Spostamento> decodifica(const Json::Valore& v, Progetti::Spostamento*) {
    auto progetto = Json::testo(v, "progetto");
    auto decisioni = interoDi(v, "decisioni");
    auto stato = interoDi(v, "stato");
    auto dafare = interoDi(v, "dafare");
    auto data = dataDi(v, "data");
    if (!progetto || !decisioni || !stato || !dafare || !data) return std::nullopt;
    return Progetti::Spostamento{*progetto, *decisioni, *stato, *dafare, *data};
}

template <class T>
std::vector<T> decodifica(const std::optional<Dati>& dati) {
    if (!dati) return {};
    std::optional<Json::Valore> lista = Json::leggi(dati->byte);
    if (!lista || !lista->is_array()) return {};
    std::vector<T> registro;
    for (const Json::Valore& voce : *lista) {
        std::optional<T> letta = decodifica(voce, static_cast<T*>(nullptr));
        if (!letta) return {};
        registro.push_back(std::move(*letta));
    }
    return registro;
}

// The notebook's text for a pass, nothing when it cannot be read: the text
// the reload read while the file is the same, else the file read again into
// `letto`.
std::optional<std::string_view> testoPerCura(const Progetto& progetto, const std::string& quaderno,
                                             const std::optional<Impronta>& impronta,
                                             File::Contenuto& letto) {
    if (impronta && impronta == progetto.impronta && !progetto.illeggibile)
        return std::string_view(progetto.testo);
    letto = File::leggi(quaderno);
    if (!letto.letto()) return std::nullopt;
    return std::string_view(letto.testo);
}

// Whether the file changed less than `scrittura` before or after `adesso`.
bool appenaScritto(const std::optional<Impronta>& impronta, Date::Istante adesso) {
    return impronta && impronta->modificato > adesso - scrittura &&
           impronta->modificato < adesso + scrittura;
}

// The entry lines of `prima` that `dopo` does not hold, with their repeats.
std::vector<std::string> righeSoloIn(std::string_view prima, std::string_view dopo) {
    std::multiset<std::string> restano;
    for (const std::string& riga : Testo::righe(dopo))
        if (Testo::rifila(riga).starts_with("- ")) restano.emplace(Testo::rifila(riga));
    std::vector<std::string> sole;
    for (const std::string& intera : Testo::righe(prima)) {
        std::string riga(Testo::rifila(intera));
        if (!riga.starts_with("- ")) continue;
        if (auto trovata = restano.find(riga); trovata != restano.end())
            restano.erase(trovata);
        else
            sole.push_back(std::move(riga));
    }
    return sole;
}

}  // namespace

template <class Ora>
bool Progetti::quieto(const std::map<std::string, Quiete>& quiete, const std::string& quaderno,
                      const std::optional<Impronta>& impronta, Ora ora) {
    auto nota = quiete.find(quaderno);
    if (nota == quiete.end() || nota->second.impronta != impronta) return false;
    return !nota->second.finoA || ora() <= *nota->second.finoA;
}

// --- Loss check -----------------------------------------------------------------

void Progetti::cura(const Progetto& progetto) {
    if (vetrina_) return;
    const std::string quaderno = progetto.quaderno();
    std::optional<std::string> atteso;
    if (auto proprio = attesi_.find(quaderno); proprio != attesi_.end()) {
        atteso = std::move(proprio->second);
        attesi_.erase(proprio);
    }
    // A notebook that cannot be read has lost nothing we can tell: no copy,
    // no notice, nothing written; a loss in doubt waits for a readable text.
    if (progetto.illeggibile) return;

    // The text the reload found, or nothing when it found no file. Every
    // version is copied.
    std::optional<std::string_view> nuovo;
    if (progetto.impronta) nuovo = progetto.testo;
    std::optional<Copie::Avviso> perdita = Copie::registra(nuovo, quaderno, atteso, adesso());
    // A loss seen at an earlier refresh is judged again against the copy
    // from before it, however the file changed since; a new one waits for
    // the next refresh.
    if (auto dubbio = inDubbio_.find(quaderno); dubbio != inDubbio_.end()) {
        const Copie::Copia prima = std::move(dubbio->second);
        inDubbio_.erase(dubbio);
        perdita.reset();
        if (std::optional<Copie::Perdita> persa = Copie::perdita(prima.testo(), nuovo.value_or("")))
            perdita = Copie::Avviso{*persa, prima};
    } else if (perdita) {
        inDubbio_.insert_or_assign(quaderno, perdita->copia);
        return;
    }
    if (perdita) {
        avvisi_.insert_or_assign(
            progetto.cartella, AvvisoPerdita{perdita->perdita, perdita->copia,
                                             !nuovo && !File::cartella(progetto.cartella)});
        avvisa(campoAvvisi);
    } else if (auto avviso = avvisi_.find(progetto.cartella); avviso != avvisi_.end()) {
        // The lines may be back, pasted by hand.
        if (!Copie::perdita(avviso->second.copia.testo(), progetto.testo)) {
            avvisi_.erase(avviso);
            avvisa(campoAvvisi);
        }
    }
    togliRigheVecchie(progetto);
}

// --- Stale work lines -------------------------------------------------------------

void Progetti::togliRigheVecchie(const Progetto& progetto) {
    if (vetrina_) return;
    const std::string quaderno = progetto.quaderno();
    if (Quaderno::nonScrivibile(quaderno)) return;  // shown, never written
    if (inDubbio_.contains(quaderno)) return;  // left as it is until its loss is confirmed
    // Taken before reading: a change made meanwhile shows at the next pass.
    std::optional<Impronta> impronta = Impronta::di(quaderno);
    if (appenaScritto(impronta, adesso())) return;
    if (quieto(quieteRighe_, quaderno, impronta, [this] { return adesso(); })) return;
    File::Contenuto letto;
    std::optional<std::string_view> testo = testoPerCura(progetto, quaderno, impronta, letto);
    if (!testo) return;
    ++analisi_.righe;
    RigheVecchie::Esito esito = RigheVecchie::togli(*testo, adesso());
    if (esito.tolte.empty()) {
        quieteRighe_.insert_or_assign(
            quaderno, Quiete{std::move(impronta), RigheVecchie::scadenza(*testo)});
        quieteCambiate_ = true;
        return;
    }
    try {
        if (!scriviProprio(quaderno, esito.testo, std::string(*testo))) return;
    } catch (const std::exception&) {
        return;  // tried again at a later call
    }
    const Date::Istante data = adesso();
    for (std::string& riga : esito.tolte)
        tolte_.push_back({progetto.nome(), std::move(riga), data});
    avvisa(campoTolte);
    tolteDaSalvare_ = true;  // stored once by the refresh call, for all its notebooks
}

// --- Directives pass and archiving ------------------------------------------------

void Progetti::ordinaEArchivia(const Progetto& progetto, Date::Istante adesso) {
    if (vetrina_ || !progetto.modificato || adesso - *progetto.modificato < quiete) return;
    const std::string quaderno = progetto.quaderno();
    if (inDubbio_.contains(quaderno) || Quaderno::nonScrivibile(quaderno)) return;
    std::optional<Impronta> impronta = Impronta::di(quaderno);
    if (appenaScritto(impronta, adesso)) return;
    if (quieto(quieteArchivio_, quaderno, impronta, [adesso] { return adesso; })) return;
    File::Contenuto letto;
    std::optional<std::string_view> testo = testoPerCura(progetto, quaderno, impronta, letto);
    if (!testo) return;

    std::set<std::string> fatti;
    if (auto elenco = preferenze().lista(chiaveDirettive))
        fatti.insert(elenco->begin(), elenco->end());
    if (!fatti.contains(quaderno)) {
        std::string ordinato = Quaderno::direttiveInCima(*testo);
        if (ordinato != *testo) {
            Copie::salva(*testo, quaderno, this->adesso());
            try {
                if (!scriviProprio(quaderno, ordinato, std::string(*testo))) return;
            } catch (const std::exception&) {
                return;  // not marked: tried again at a later call
            }
        }
        fatti.insert(quaderno);
        preferenze().imposta(chiaveDirettive, std::vector<std::string>(fatti.begin(), fatti.end()));
        return;  // never archived in the same call
    }

    const Date::Istante oggi = this->adesso();
    std::optional<Date::Istante> scadenza;
    ++analisi_.archivio;
    std::optional<Archivio::Proposta> proposta =
        Archivio::proposta(*testo, oggi, &scadenza);
    if (!proposta) {
        quieteArchivio_.insert_or_assign(quaderno, Quiete{std::move(impronta), scadenza});
        quieteCambiate_ = true;
        return;
    }
    Copie::salva(*testo, quaderno, this->adesso());
    std::string nuovo;
    try {
        nuovo = Archivio::sposta(*proposta, quaderno, this->adesso());
    } catch (const std::exception&) {
        return;  // changed meanwhile, or the archive cannot be made: a later call
    }
    scritto(quaderno, std::move(nuovo));
    spostate_.push_back({progetto.nome(), static_cast<int>(proposta->decisioni.size()),
                         static_cast<int>(proposta->stato.size()),
                         static_cast<int>(proposta->dafare.size()), adesso});
    avvisa(campoSpostate);
    salvaSpostate();
}

// --- The logs -----------------------------------------------------------------------

void Progetti::caricaRegistri() {
    tolte_ = decodifica<RigaTolta>(preferenze().dati(chiaveTolte));
    tolteSalvate_ = {};
    spostate_ = decodifica<Spostamento>(preferenze().dati(chiaveSpostate));
}

void Progetti::salvaTolte() {
    // Between two stores the log only grows, unless it was emptied or replaced
    // (which starts the stored form again): only the records added since the
    // last store are encoded, whatever the log's length. The array's compact
    // form is its records' own, comma-separated.
    if (tolteSalvate_.righe > tolte_.size()) tolteSalvate_ = {};
    std::string& testo = tolteSalvate_.json;
    testo.pop_back();  // the closing "]"
    for (std::size_t i = tolteSalvate_.righe; i < tolte_.size(); ++i) {
        if (testo.size() > 1) testo += ',';
        testo += Json::scrivi(json(tolte_[i]));
    }
    testo += ']';
    tolteSalvate_.righe = tolte_.size();
    tolteDaSalvare_ = false;
    preferenze().imposta(chiaveTolte, Dati{testo});
}

void Progetti::salvaSpostate() {
    preferenze().imposta(chiaveSpostate, codifica(spostate_));
}

void Progetti::dimenticaTolte() {
    pubblica(tolte_, {}, campoTolte);
    salvaTolte();
}

void Progetti::dimenticaSpostate() {
    pubblica(spostate_, {}, campoSpostate);
    preferenze().togli(chiaveSpostate);
}

// --- Own writes -----------------------------------------------------------------------

bool Progetti::scriviProprio(const std::string& quaderno, const std::string& testo,
                             const std::optional<std::string>& base) {
    // A notebook shown but never written: the reason goes to the caller.
    if (std::optional<std::string> motivo = Quaderno::nonScrivibile(quaderno))
        throw Quaderno::NonScrivibile(*motivo);
    // What an agent wrote into the file an earlier write displaced comes
    // first: put back, it makes this write give up.
    if (spostati_.contains(quaderno)) riprendiSpostati(true);
    auto invariato = [&] {
        File::Contenuto ora = File::leggi(quaderno);
        return base ? ora.letto() && ora.testo == *base : ora.stato == File::Stato::mancante;
    };
    File::Spostato spostato;
    if (!File::scriviSe(quaderno, testo, invariato, File::Sincronia::si, 0644, &spostato))
        return false;
    if (spostato)
        spostati_.insert_or_assign(quaderno,
                                   Spostato{Percorsi::cartellaDi(quaderno), std::move(spostato),
                                            giri_});
    scritto(quaderno, testo);
    return true;
}

void Progetti::riprendiSpostati(bool tutti) {
    for (auto voce = spostati_.begin(); voce != spostati_.end();) {
        const std::string& quaderno = voce->first;
        Spostato& spostato = voce->second;
        if (!tutti && spostato.giro == giri_) {
            ++voce;  // written by this call: an agent's end comes later
            continue;
        }
        std::optional<std::string> dopo = spostato.file.scrittoDopo();
        // Back in place, our care edit is made again at a later pass; our
        // text, displaced in turn, is held until the next refresh.
        if (dopo && spostato.file.rimetti()) {
            spostato.giro = giri_;
            ++voce;
            continue;
        }
        if (dopo) {
            // The notebook changed again meanwhile: the agent's text is kept
            // whole among the copies, and what the notebook lacks of it shown.
            Copie::salva(*dopo, quaderno, adesso());
            std::vector<Copie::Copia> copie = Copie::elenco(quaderno);
            auto copia = std::find_if(copie.begin(), copie.end(),
                                      [&](const Copie::Copia& c) { return c.testo() == *dopo; });
            File::Contenuto ora = File::leggi(quaderno);
            // The lines it wrote after our check that the notebook lacks.
            const int perse = static_cast<int>(
                righeSoloIn(Testo::unisci(righeSoloIn(*dopo, spostato.file.visto())), ora.testo)
                    .size());
            if (copia != copie.end() && ora.stato != File::Stato::illeggibile && perse > 0) {
                const int prima = Copie::numeroRighe(*dopo);
                avvisi_.insert_or_assign(
                    spostato.cartella,
                    AvvisoPerdita{ora.letto() ? Copie::Perdita::righePerse(perse, prima)
                                              : Copie::Perdita::svuotato(prima),
                                  *copia});
                avvisa(campoAvvisi);
            }
        }
        voce = spostati_.erase(voce);
    }
}

void Progetti::scritto(const std::string& quaderno, std::string testo) {
    Copie::salva(testo, quaderno, adesso());
    attesi_.insert_or_assign(quaderno, std::move(testo));
}

// --- Operations of the care windows -----------------------------------------------------

std::optional<std::size_t> Progetti::direttiveLunghe(const Progetto& progetto) const {
    std::size_t caratteri = Testo::caratteri(Quaderno::testoDirettive(progetto.testo));
    if (caratteri > Quaderno::limiteDirettive) return caratteri;
    return std::nullopt;
}

std::vector<Copie::Copia> Progetti::versioni(const Progetto& progetto) const {
    return Copie::elenco(progetto.quaderno());
}

void Progetti::ripristina(const Copie::Copia& copia, const Progetto& progetto) {
    finisciAvvio();  // the start's loss check of this notebook comes before
    const std::string quaderno = progetto.quaderno();
    File::Contenuto daCopia = File::leggi(copia.percorso);
    File::Contenuto attuale = File::leggi(quaderno);
    if (!daCopia.letto()) {
        impostaErrore(L("Questa copia non si può leggere: il quaderno resta com'è.",
                        "This copy cannot be read: the notebook stays as it is."));
    } else if (!File::cartella(progetto.cartella)) {
        impostaErrore(L("La cartella del progetto non c'è più: " + progetto.cartella,
                        "The project folder is gone: " + progetto.cartella));
    } else if (attuale.stato == File::Stato::illeggibile) {
        impostaErrore(
            L("Il quaderno attuale non si può leggere, quindi non lo sostituisco: "
              "andrebbe perso. Spostalo altrove e riprova.",
              "The current notebook cannot be read, so it is not replaced: it would "
              "be lost. Move it elsewhere and try again."));
    } else {
        std::optional<std::string> base;
        if (attuale.letto()) {
            Copie::salva(attuale.testo, quaderno, adesso());
            base = std::move(attuale.testo);
        }
        try {
            if (scriviProprio(quaderno, daCopia.testo, base)) {
                inDubbio_.erase(quaderno);  // the user chose this text
                if (avvisi_.erase(progetto.cartella) > 0) avvisa(campoAvvisi);
                impostaErrore(std::nullopt);
            } else {
                impostaErrore(L("Il quaderno è cambiato mentre lo ripristinavo: riprova.",
                                "The notebook changed while it was being restored: try again."));
            }
        } catch (const Quaderno::NonScrivibile& errore) {
            impostaErrore(errore.what());
        } catch (const std::system_error& errore) {
            impostaErrore(L("Non riesco a ripristinare la copia: ", "Cannot restore the copy: ") +
                          errore.code().message());
        } catch (const std::exception& errore) {
            impostaErrore(L("Non riesco a ripristinare la copia: ", "Cannot restore the copy: ") +
                          errore.what());
        }
    }
    aggiorna();
}

void Progetti::ignoraAvviso(const Progetto& progetto) {
    if (avvisi_.erase(progetto.cartella) > 0) avvisa(campoAvvisi);
}

void Progetti::impostaPerVetrina(std::optional<AvvisoPerdita> avviso,
                                 std::vector<Spostamento> spostate, std::vector<RigaTolta> tolte,
                                 const std::string& per) {
    if (!vetrina_) return;
    if (avviso)
        avvisi_.insert_or_assign(per, std::move(*avviso));
    else
        avvisi_.erase(per);
    spostate_ = std::move(spostate);
    tolte_ = std::move(tolte);
    tolteSalvate_ = {};
    avvisa(campoAvvisi | campoSpostate | campoTolte);
}
