// Notebook care: the loss check with its backup copies and notices, the
// removal of stale work lines, the directives pass and archiving, their two
// logs, restoring a copy, and the model's record of its own writes.
#include "app/model/progetti.hpp"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <exception>
#include <system_error>

#include "core/base/file.hpp"
#include "core/base/json.hpp"
#include "core/base/percorsi.hpp"
#include "core/base/scrittori.hpp"
#include "core/base/testo.hpp"
#include "core/notebook/archivio.hpp"
#include "core/notebook/lingua.hpp"
#include "core/notebook/quaderno.hpp"
#include "core/notebook/quaderno_scrivibile.hpp"
#include "core/notebook/righe_vecchie.hpp"
#include "core/notebook/tenuta.hpp"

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
// The summary of the removed-lines log, so that a start reads only what was
// added since.
constexpr const char* chiaveRiassuntoTolte = "righeTolteRiassunto";
constexpr const char* chiaveSpostate = "righeSpostate";

// --- The logs' stored form ----------------------------------------------------
// The archiving log is a value: a compact JSON array of objects keyed by the
// field names, dates as seconds since 2001; a stored log that does not read
// back whole is discarded. Earlier versions stored the removed-lines log the
// same way.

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

// --- The removed-lines log's records ------------------------------------------
// One record a line: the date in seconds since 2001, the project's name and
// the removed line, separated by tabs; in the two texts "\" is written "\\",
// a tab "\t" and a line feed "\n". Read without a JSON parser, a record costs
// next to nothing, and the start reads every one to count them.

// Dates further than this from 2001 are not a removal's (nor a clock's).
constexpr double secondiAlPiu = 4e9;

void aggiungiConEscape(std::string& voce, std::string_view testo) {
    for (char c : testo) {
        if (c == '\\')
            voce += "\\\\";
        else if (c == '\t')
            voce += "\\t";
        else if (c == '\n')
            voce += "\\n";
        else
            voce += c;
    }
}

std::string voceDi(const Progetti::RigaTolta& riga) {
    char secondi[32];
    char* fine =
        std::to_chars(secondi, secondi + sizeof secondi, Preferenze::secondiDal2001(riga.data)).ptr;
    std::string voce(secondi, fine);
    voce += '\t';
    aggiungiConEscape(voce, riga.progetto);
    voce += '\t';
    aggiungiConEscape(voce, riga.riga);
    return voce;
}

// Whether every "\\" of a field begins an escape aggiungiConEscape writes.
bool escapeValidi(std::string_view campo) {
    for (std::size_t i = campo.find('\\'); i != campo.npos; i = campo.find('\\', i + 2)) {
        const char dopo = i + 1 < campo.size() ? campo[i + 1] : '\0';
        if (dopo != '\\' && dopo != 't' && dopo != 'n') return false;
    }
    return true;
}

// A field's text, from its valid escapes.
std::string senzaEscape(std::string_view campo) {
    std::string testo;
    testo.reserve(campo.size());
    for (std::size_t i = 0; i < campo.size(); ++i) {
        if (campo[i] != '\\')
            testo += campo[i];
        else if (const char c = campo[++i]; c == 't')
            testo += '\t';
        else
            testo += c == 'n' ? '\n' : '\\';
    }
    return testo;
}

// A record's fields as written, escapes and all.
struct CampiVoce {
    std::string_view secondi;
    std::string_view progetto;
    std::string_view riga;
};

// The seconds a record's time field holds, when the whole field is a number
// within secondiAlPiu either way.
std::optional<double> secondiDi(std::string_view campo) {
    double secondi = 0;
    auto [fine, errore] = std::from_chars(campo.data(), campo.data() + campo.size(), secondi);
    if (errore != std::errc() || fine != campo.data() + campo.size() ||
        !(std::fabs(secondi) <= secondiAlPiu))
        return std::nullopt;
    return secondi;
}

// Whether a time field is valid as secondiDi judges it. A plain decimal of
// fewer than 4e9 whole seconds, as records are written, is judged without
// converting it.
bool secondiValidi(std::string_view campo) {
    std::string_view numero = campo.starts_with('-') ? campo.substr(1) : campo;
    const std::size_t punto = numero.find('.');
    const std::string_view intera = numero.substr(0, punto);
    const std::string_view frazione =
        punto == std::string_view::npos ? std::string_view("0") : numero.substr(punto + 1);
    auto cifre = [](std::string_view testo) {
        return !testo.empty() &&
               std::all_of(testo.begin(), testo.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    if (intera.size() <= 9 && cifre(intera) && cifre(frazione)) return true;
    return secondiDi(campo).has_value();
}

// Nothing for a line that is not a record (cut short by a crash, say).
std::optional<CampiVoce> campiDi(std::string_view voce) {
    const std::size_t primo = voce.find('\t');
    const std::size_t secondo = voce.find('\t', primo == voce.npos ? primo : primo + 1);
    if (secondo == voce.npos || voce.find('\t', secondo + 1) != voce.npos) return std::nullopt;
    CampiVoce campi{voce.substr(0, primo), voce.substr(primo + 1, secondo - primo - 1),
                    voce.substr(secondo + 1)};
    if (!secondiValidi(campi.secondi) || !escapeValidi(campi.progetto) || !escapeValidi(campi.riga))
        return std::nullopt;
    return campi;
}

std::optional<Progetti::RigaTolta> rigaTolta(std::string_view voce) {
    std::optional<CampiVoce> campi = campiDi(voce);
    if (!campi) return std::nullopt;
    return Progetti::RigaTolta{senzaEscape(campi->progetto), senzaEscape(campi->riga),
                               Preferenze::dalSecondi2001(*secondiDi(campi->secondi))};
}

// Whether the text the reload read is still the file's.
bool testoRicaricato(const Progetto& progetto, const std::optional<Impronta>& impronta) {
    return impronta && impronta == progetto.impronta && !progetto.illeggibile;
}

// The notebook's text for a pass, nothing when it cannot be read: the text
// the reload read while the file is the same, else the file read again into
// `letto`.
std::optional<std::string_view> testoPerCura(const Progetto& progetto, const std::string& quaderno,
                                             const std::optional<Impronta>& impronta,
                                             File::Contenuto& letto) {
    if (testoRicaricato(progetto, impronta)) return std::string_view(progetto.testo);
    letto = File::leggi(quaderno);
    if (!letto.letto()) return std::nullopt;
    return std::string_view(letto.testo);
}

// Whether the file changed less than `scrittura` before or after `adesso`.
bool appenaScritto(const std::optional<Impronta>& impronta, Date::Istante adesso) {
    return impronta && impronta->modificato > adesso - scrittura &&
           impronta->modificato < adesso + scrittura;
}

// Whether another process may still be writing the notebook: it holds the
// file, or one that a write of ours displaced from it, open for writing.
// Where the system cannot tell, a file changed in the last two seconds.
bool inScrittura(const std::string& quaderno, const std::optional<Impronta>& impronta,
                 Date::Istante adesso) {
    if (Tenuta::tiene(quaderno)) return true;
    switch (Scrittori::di(quaderno)) {
        case Scrittori::Risposta::nessuno:
            return false;
        case Scrittori::Risposta::qualcuno:
            return true;
        case Scrittori::Risposta::nonSo:
            break;
    }
    return appenaScritto(impronta, adesso);
}

// Whether what a loss notice lost is in `testo` again: every entry line it
// lost, with its repeats; for a notebook that had no entry lines, text at all
// (the loss rule then finds no loss). New lines in their place bring nothing
// back.
bool tornate(const Progetti::AvvisoPerdita& avviso, std::string_view testo) {
    if (avviso.righe.empty()) return !Copie::perdita(avviso.copia.testo(), testo);
    return Copie::righeSoloIn(Testo::unisci(avviso.righe), testo).empty();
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
    if (controllaPerdita(progetto)) togliRigheVecchie(progetto);
}

bool Progetti::controllaPerdita(const Progetto& progetto) {
    if (vetrina_) return false;
    const std::string quaderno = progetto.quaderno();
    std::optional<std::string> atteso;
    if (auto proprio = attesi_.find(quaderno); proprio != attesi_.end()) {
        atteso = std::move(proprio->second);
        attesi_.erase(proprio);
    }
    // A notebook that cannot be read has lost nothing we can tell: no copy,
    // no notice, nothing written; a loss in doubt waits for a readable text.
    if (progetto.illeggibile) return false;

    // The text the reload found, or nothing when it found no file. Every
    // version is copied.
    std::optional<std::string_view> nuovo;
    if (progetto.impronta) nuovo = progetto.testo;
    std::optional<Copie::Avviso> perdita = Copie::registra(
        nuovo, quaderno, atteso, adesso(),
        progetto.impronta ? std::optional(progetto.impronta->versione()) : std::nullopt);
    // A loss seen at an earlier refresh is judged again against the copy
    // from before it, however the file changed since; a new one waits for
    // the next refresh. It is confirmed only on the text as it stands then:
    // never while a process holds the notebook open for writing (one
    // rewriting it leaves it short until it is done), nor on a text that
    // changed while it was read.
    std::optional<File::Contenuto> fermo;
    if (auto dubbio = inDubbio_.find(quaderno); dubbio != inDubbio_.end()) {
        fermo = Tenuta::testoFermo(quaderno);
        if (!fermo || fermo->stato == File::Stato::illeggibile) return false;
        nuovo.reset();
        if (fermo->letto()) nuovo = fermo->testo;
        const Copie::Copia prima = std::move(dubbio->second);
        inDubbio_.erase(dubbio);
        perdita.reset();
        if (std::optional<Copie::Perdita> persa = Copie::perdita(prima.testo(), nuovo.value_or("")))
            perdita = Copie::Avviso{*persa, prima};
    } else if (perdita) {
        inDubbio_.insert_or_assign(quaderno, perdita->copia);
        return false;
    }
    if (perdita) {
        const std::string prima = perdita->copia.testo();
        avvisi_.insert_or_assign(
            progetto.cartella,
            AvvisoPerdita{perdita->perdita, perdita->copia,
                          !nuovo && !File::cartella(progetto.cartella),
                          Copie::comeIn(Copie::righeSoloIn(prima, nuovo.value_or("")), prima)});
        avvisa(campoAvvisi);
    } else if (auto avviso = avvisi_.find(progetto.cartella); avviso != avvisi_.end()) {
        // The lines may be back, pasted by hand.
        if (tornate(avviso->second, progetto.testo)) {
            avvisi_.erase(avviso);
            avvisa(campoAvvisi);
        }
    }
    return true;
}

// --- Stale work lines -------------------------------------------------------------

void Progetti::togliRigheVecchie(const Progetto& progetto) {
    if (vetrina_) return;
    const std::string quaderno = progetto.quaderno();
    if (inDubbio_.contains(quaderno)) return;  // left as it is until its loss is confirmed
    // Taken before reading: a change made meanwhile shows at the next pass.
    std::optional<Impronta> impronta = Impronta::di(quaderno);
    if (quieto(quieteRighe_, quaderno, impronta, [this] { return adesso(); })) return;
    File::Contenuto letto;
    std::optional<std::string_view> testo = testoPerCura(progetto, quaderno, impronta, letto);
    if (!testo) return;
    ++analisi_.righe;
    // No line is stale before the earliest one's time comes: the lines are
    // then looked for, and taken out, only past it.
    const Date::Istante ora = adesso();
    const std::optional<Date::Istante> scadenza = testoRicaricato(progetto, impronta)
                                                      ? progetto.derivati.scadenzaRighe
                                                      : RigheVecchie::scadenza(*testo);
    std::optional<RigheVecchie::Esito> esito;
    if (scadenza && *scadenza < ora) esito = RigheVecchie::togli(*testo, ora);
    if (!esito) {
        // A text read while another process writes it is not the file's
        // once that write ends, which gives the file another fingerprint.
        quieteRighe_.insert_or_assign(quaderno, Quiete{std::move(impronta), scadenza});
        quieteCambiate_ = true;
        return;
    }
    // Only a rewrite asks whether the file may be written (shown, never
    // written otherwise) and waits for the other writers, just before it.
    if (Tenuta::nonCurato(quaderno) || inScrittura(quaderno, impronta, adesso())) return;
    try {
        if (!scriviProprio(Tenuta::Chi::automatica, quaderno, esito->testo, std::string(*testo)))
            return;
    } catch (const std::exception&) {
        return;  // tried again at a later call
    }
    const Date::Istante data = adesso();
    // Stored once by the refresh call, for all its notebooks.
    for (std::string& riga : esito->tolte)
        tolteDaSalvare_.push_back({progetto.nome(), std::move(riga), data});
    mostraTolte();
}

// --- Directives pass and archiving ------------------------------------------------

void Progetti::ordinaEArchivia(const Progetto& progetto, Date::Istante adesso) {
    if (vetrina_ || !progetto.modificato || adesso - *progetto.modificato < quiete) return;
    const std::string quaderno = progetto.quaderno();
    if (inDubbio_.contains(quaderno)) return;
    std::optional<Impronta> impronta = Impronta::di(quaderno);
    if (quieto(quieteArchivio_, quaderno, impronta, [adesso] { return adesso; })) return;
    // The directives pass, done once, is judged only on a text no one is
    // writing; the archive is analysed first, and only a move waits for the
    // other writers. Only a rewrite asks whether the file may be written:
    // one that may not is shown, never written.
    const bool direttive = !direttiveFatte_.contains(quaderno);
    if (direttive && inScrittura(quaderno, impronta, adesso)) return;
    File::Contenuto letto;
    std::optional<std::string_view> testo = testoPerCura(progetto, quaderno, impronta, letto);
    if (!testo) return;

    if (direttive) {
        std::string ordinato = Quaderno::direttiveInCima(*testo);
        if (ordinato != *testo) {
            if (Tenuta::nonCurato(quaderno)) return;
            Copie::salva(*testo, quaderno, this->adesso());
            try {
                if (!scriviProprio(Tenuta::Chi::automatica, quaderno, ordinato,
                                   std::string(*testo)))
                    return;
            } catch (const std::exception&) {
                return;  // not marked: tried again at a later call
            }
        }
        direttiveFatte_.insert(quaderno);
        direttiveDaSalvare_ = true;  // stored once by the refresh call
        return;                      // never archived in the same call
    }

    const Date::Istante oggi = this->adesso();
    std::optional<Date::Istante> scadenza;
    ++analisi_.archivio;
    // Read by File::leggi(), the text is valid UTF-8.
    std::optional<Archivio::Proposta> proposta = Archivio::proposta(*testo, oggi, &scadenza, true);
    if (!proposta) {
        quieteArchivio_.insert_or_assign(quaderno, Quiete{std::move(impronta), scadenza});
        quieteCambiate_ = true;
        return;
    }
    if (Tenuta::nonCurato(quaderno) || inScrittura(quaderno, impronta, adesso)) return;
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

void Progetti::Tolte::aggiungi(RigaTolta riga) {
    conta(riga.progetto);
    tieni(std::move(riga));
}

void Progetti::Tolte::conta(std::string_view progetto) {
    ++numero;
    if (visti.find(progetto) != visti.end()) return;
    visti.emplace(progetto);
    progetti.emplace_back(progetto);
}

void Progetti::Tolte::tieni(RigaTolta riga) {
    if (ultime.size() == ultimeTenute) ultime.erase(ultime.begin());
    ultime.push_back(std::move(riga));
}

void Progetti::caricaRegistri() {
    spostate_ = decodifica<Spostamento>(preferenze().dati(chiaveSpostate));
    // Another process may have stored more; none is ever taken off.
    if (std::optional<std::vector<std::string>> fatte = preferenze().lista(chiaveDirettive))
        direttiveFatte_.insert(fatte->begin(), fatte->end());

    // A removed-lines log stored as a value moves into the log, before the
    // records there; the value goes once they are stored, so that a move cut
    // short is made again, and a log that already starts with them is not
    // given them twice.
    std::optional<Dati> valore = preferenze().dati(chiaveTolte);
    if (!valore) return;
    std::vector<std::string> voci;
    for (const RigaTolta& riga : decodifica<RigaTolta>(valore)) voci.push_back(voceDi(riga));
    if (!voci.empty()) {
        std::vector<std::string> registro;
        Registro::Segno segno;
        auto aggiungi = [&](std::string_view v) { registro.emplace_back(v); };
        while (!preferenze().leggiRegistro(chiaveTolte, segno, aggiungi)) registro.clear();
        const bool giaDentro = registro.size() >= voci.size() &&
                               std::equal(voci.begin(), voci.end(), registro.begin());
        voci.insert(voci.end(), registro.begin(), registro.end());
        if (!giaDentro && !preferenze().scriviRegistro(chiaveTolte, voci, true)) return;
    }
    preferenze().togli(chiaveTolte);
}

void Progetti::leggiTolte() {
    const Registro::Segno prima = segnoTolte_;
    if (segnoTolte_ == Registro::Segno{} && riprendiRiassuntoTolte()) segnoRiassunto_ = segnoTolte_;
    // Every record is counted; only the newest, kept aside as written, are
    // decoded in the end.
    std::vector<std::string> ultime(Tolte::ultimeTenute);
    std::size_t contate = 0;
    auto conta = [&](std::string_view voce) {
        std::optional<CampiVoce> campi = campiDi(voce);
        if (!campi) return;
        if (campi->progetto.find('\\') == std::string_view::npos)
            tolteLette_.conta(campi->progetto);
        else
            tolteLette_.conta(senzaEscape(campi->progetto));
        ultime[contate++ % ultime.size()].assign(voce);
    };
    if (!preferenze().leggiRegistro(chiaveTolte, segnoTolte_, conta)) {
        tolteLette_ = {};
        contate = 0;
        preferenze().leggiRegistro(chiaveTolte, segnoTolte_, conta);
    }
    for (std::size_t i = contate - std::min(contate, ultime.size()); i < contate; ++i)
        tolteLette_.tieni(*rigaTolta(ultime[i % ultime.size()]));
    if (segnoTolte_ != segnoRiassunto_) salvaRiassuntoTolte();
    if (segnoTolte_ != prima) mostraTolte();
}

bool Progetti::riprendiRiassuntoTolte() {
    const std::optional<Dati> dati = preferenze().dati(chiaveRiassuntoTolte);
    const std::optional<Json::Valore> radice = dati ? Json::leggi(dati->byte) : std::nullopt;
    if (!radice || !radice->is_object()) return false;
    auto numero = [&](const char* chiave) -> std::optional<std::uint64_t> {
        auto membro = radice->find(chiave);
        if (membro == radice->end() || !membro->is_number_unsigned()) return std::nullopt;
        return membro->get<std::uint64_t>();
    };
    auto testi = [&](const char* chiave) -> std::optional<std::vector<std::string>> {
        auto membro = radice->find(chiave);
        if (membro == radice->end() || !membro->is_array() ||
            !std::all_of(membro->begin(), membro->end(),
                         [](const Json::Valore& v) { return v.is_string(); }))
            return std::nullopt;
        return membro->get<std::vector<std::string>>();
    };
    const auto dispositivo = numero("dispositivo"), inode = numero("inode"),
               posizione = numero("posizione"), contate = numero("numero");
    const auto progetti = testi("progetti"), voci = testi("ultime");
    if (!dispositivo || !inode || !posizione || !contate || !progetti || !voci ||
        *contate < progetti->size() || *contate < voci->size() ||
        voci->size() > Tolte::ultimeTenute)
        return false;
    Tolte tolte;
    tolte.numero = *contate;
    for (const std::string& progetto : *progetti)
        if (tolte.visti.insert(progetto).second) tolte.progetti.push_back(progetto);
    for (const std::string& voce : *voci) {
        std::optional<RigaTolta> riga = rigaTolta(voce);
        if (!riga) return false;
        tolte.tieni(std::move(*riga));
    }
    tolteLette_ = std::move(tolte);
    segnoTolte_ = {*dispositivo, *inode, *posizione};
    return true;
}

void Progetti::salvaRiassuntoTolte() {
    std::vector<std::string> voci;
    for (const RigaTolta& riga : tolteLette_.ultime) voci.push_back(voceDi(riga));
    const Json::Valore riassunto{
        {"dispositivo", segnoTolte_.dispositivo}, {"inode", segnoTolte_.inode},
        {"posizione", segnoTolte_.posizione},     {"numero", tolteLette_.numero},
        {"progetti", tolteLette_.progetti},       {"ultime", voci}};
    preferenze().imposta(chiaveRiassuntoTolte, Dati{Json::scrivi(riassunto)});
    segnoRiassunto_ = segnoTolte_;
}

void Progetti::mostraTolte() {
    Tolte tolte = tolteDaSvuotare_ ? Tolte{} : tolteLette_;
    for (const RigaTolta& riga : tolteDaSalvare_) tolte.aggiungi(riga);
    pubblicaSeDiverso(tolte_, std::move(tolte), campoTolte);
}

void Progetti::salvaTolte() {
    if (tolteDaSalvare_.empty() && !tolteDaSvuotare_) return;
    std::vector<std::string> voci;
    voci.reserve(tolteDaSalvare_.size());
    for (const RigaTolta& riga : tolteDaSalvare_) voci.push_back(voceDi(riga));
    if (!preferenze().scriviRegistro(chiaveTolte, voci, tolteDaSvuotare_)) return;
    tolteDaSalvare_.clear();
    tolteDaSvuotare_ = false;
    leggiTolte();  // they come back as read, after any other process's
}

void Progetti::salvaSpostate() {
    preferenze().imposta(chiaveSpostate, codifica(spostate_));
}

void Progetti::salvaDirettive() {
    if (!direttiveDaSalvare_) return;
    preferenze().imposta(chiaveDirettive,
                         std::vector<std::string>(direttiveFatte_.begin(), direttiveFatte_.end()));
    direttiveDaSalvare_ = false;
}

void Progetti::dimenticaTolte() {
    tolteDaSalvare_.clear();
    tolteDaSvuotare_ = true;
    mostraTolte();
    salvaTolte();
}

void Progetti::dimenticaSpostate() {
    pubblica(spostate_, {}, campoSpostate);
    preferenze().togli(chiaveSpostate);
}

// --- Own writes -----------------------------------------------------------------------

bool Progetti::scriviProprio(Tenuta::Chi chi, const std::string& quaderno, const std::string& testo,
                             const std::optional<std::string>& base) {
    // What an agent wrote into the file an earlier write displaced comes
    // first: merged, it makes this write give up.
    if (Tenuta::tiene(quaderno)) prendi(Tenuta::giudica(quaderno, adesso()));
    auto invariato = [&] {
        File::Contenuto ora = File::leggi(quaderno);
        return base ? ora.letto() && ora.testo == *base : ora.stato == File::Stato::mancante;
    };
    if (!Tenuta::scriviSe(quaderno, testo, invariato, File::Sincronia::si, 0644, chi)) return false;
    scritto(quaderno, testo);
    return true;
}

void Progetti::prendi(const std::vector<Tenuta::Perdita>& perdite) {
    for (const Tenuta::Perdita& persa : perdite)
        avvisi_.insert_or_assign(Percorsi::cartellaDi(persa.quaderno),
                                 AvvisoPerdita{persa.perdita, persa.copia, false, persa.righe});
    if (!perdite.empty()) avvisa(campoAvvisi);
}

void Progetti::scritto(const std::string& quaderno, std::string testo) {
    Copie::salva(testo, quaderno, adesso());
    attesi_.insert_or_assign(quaderno, std::move(testo));
}

// --- Operations of the care windows -----------------------------------------------------

std::optional<std::size_t> Progetti::direttiveLunghe(const Progetto& progetto) const {
    const std::size_t caratteri = progetto.derivati.caratteriDirettive;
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
    } else if (!cartellaPresente(progetto)) {
        // Its message is in errore already.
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
            if (scriviProprio(Tenuta::Chi::utente, quaderno, daCopia.testo, base)) {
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
    tolte_ = {};
    for (RigaTolta& riga : tolte) tolte_.aggiungi(std::move(riga));
    avvisa(campoAvvisi | campoSpostate | campoTolte);
}
