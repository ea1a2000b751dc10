// The application's model: every registered project and the general
// notebook, the agents' links, the read log, the care notices and logs. It
// refreshes itself when asked (aggiorna(), every 2 seconds from the
// application's timer) and tells its observers which published fields
// changed. It never throws to its callers: failures go to errore().
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/model/indice_ricerca.hpp"
#include "app/model/piattaforma.hpp"
#include "app/model/preferenze.hpp"
#include "app/model/progetto.hpp"
#include "app/model/sorveglianza.hpp"
#include "core/base/file.hpp"
#include "core/links/agente.hpp"
#include "core/links/collegati.hpp"
#include "core/notebook/copie.hpp"
#include "core/notebook/letture.hpp"
#include "core/notebook/regole_generali.hpp"
#include "core/notebook/ricerca.hpp"
#include "core/notebook/tenuta.hpp"

class Progetti {
public:
    // The published fields, as bits of the mask handed to observers.
    enum Campo : std::uint32_t {
        campoElenco = 1u << 0,
        campoGenerale = 1u << 1,
        campoCollegamenti = 1u << 2,
        campoLetture = 1u << 3,
        campoErrore = 1u << 4,
        campoAppTool = 1u << 5,
        campoToolAccesi = 1u << 6,
        campoAvvisi = 1u << 7,
        campoSpostate = 1u << 8,
        campoTolte = 1u << 9,
        campoRigaDaMostrare = 1u << 10,
        campoCopiato = 1u << 11,
        campoLunghezzaCopiata = 1u << 12,
        // Something read through an operation changed (proposals, rule files,
        // links): views read the model again.
        campoAltro = 1u << 13,
    };
    using Campi = std::uint32_t;

    // What changed: the fields and, where a refresh read notebooks again,
    // whose. A view of one project redoes itself only when it is touched.
    struct Cambio {
        Campi campi = 0;
        // The projects (ids; the general notebook's too) whose notebook a
        // refresh read again.
        std::set<std::string, std::less<>> riletti;
        // Of `campi`, those changed otherwise than by reading the notebooks
        // of `riletti` again (the list itself, the links, the read log...).
        Campi altri = 0;

        // Whether what is shown of one project may have changed: its
        // notebook was read again, or something not tied to one notebook
        // changed.
        bool tocca(std::string_view progetto) const {
            return altri != 0 || riletti.contains(progetto);
        }
        // Adds what another notice told.
        void unisci(const Cambio& altro);
        // Everything, as when nothing is known of what changed.
        static Cambio tutto();
        // Reads as its fields, for an observer that needs no more.
        operator Campi() const { return campi; }
    };
    using Osservatore = std::function<void(const Cambio&)>;

    // A loss notice, never stored.
    struct AvvisoPerdita {
        Copie::Perdita perdita;
        Copie::Copia copia;  // the copy taken before the change
        // The notebook went with its folder: there is nowhere to restore it.
        bool cartellaSparita = false;
        // The entry lines lost, trimmed, each as often as the text before held
        // it: the notice stays until the notebook holds all of them again.
        std::vector<std::string> righe{};
        bool operator==(const AvvisoPerdita&) const = default;
    };

    // One removed stale work line (the log "righeTolte").
    struct RigaTolta {
        std::string progetto;  // the project's name at removal time
        std::string riga;
        Date::Istante data;
        bool operator==(const RigaTolta&) const = default;
    };

    // What the windows show of the removed-lines log, which itself stays in
    // the preference store's log "righeTolte": read once, then as it grows.
    struct Tolte {
        // The newest records kept.
        static constexpr std::size_t ultimeTenute = 6;

        std::size_t numero = 0;                    // the records
        std::vector<std::string> progetti;         // their projects, in order of first appearance
        std::vector<RigaTolta> ultime;             // the newest records, oldest first
        std::set<std::string, std::less<>> visti;  // the same projects, to look them up

        bool empty() const { return numero == 0; }
        // A record added at the log's end: counted, and kept as the newest.
        void aggiungi(RigaTolta riga);
        void conta(std::string_view progetto);
        void tieni(RigaTolta riga);
        bool operator==(const Tolte&) const = default;
    };

    // One archiving pass (preference "righeSpostate").
    struct Spostamento {
        std::string progetto;
        int decisioni = 0;
        int stato = 0;
        int dafare = 0;
        Date::Istante data;
        bool operator==(const Spostamento&) const = default;
    };

    // A derived folder and the reference it follows, as stored.
    struct Collegamento {
        std::string derivato;
        std::string riferimento;
        const std::string& id() const { return derivato; }
        bool operator==(const Collegamento&) const = default;
    };

    // A link with its undecided news.
    struct Pendente {
        Collegamento collegamento;
        std::vector<std::string> novita;
        bool operator==(const Pendente&) const = default;
    };

    // The showcase: set before the model exists, fixed for the process.
    struct Vetrina {
        std::vector<std::string> progetti;                // the example project folders
        std::map<std::string, bool> collegamenti;         // agent id to linked
        std::string base;                                 // the temporary base folder
        std::vector<RegoleGenerali::Proposta> proposte;   // example rule proposals
    };

    // Builds the model and runs refresh call 0. `vetrina` puts it in showcase
    // mode for good.
    explicit Progetti(Dipendenze dipendenze, std::optional<Vetrina> vetrina = std::nullopt);
    ~Progetti();
    Progetti(const Progetti&) = delete;
    Progetti& operator=(const Progetti&) = delete;

    // --- Observation ------------------------------------------------------
    // Adds an observer; the returned number removes it.
    int osserva(Osservatore osservatore);
    void smettiDiOsservare(int numero);

    // --- Published fields -------------------------------------------------
    const std::vector<Progetto>& elenco() const { return elenco_; }
    const Progetto& generale() const { return generale_; }
    const std::map<std::string, bool>& collegamenti() const { return collegamenti_; }
    const ArchivioLetture& letture() const { return letture_; }
    const std::optional<std::string>& errore() const { return errore_; }
    const std::map<std::string, std::string>& appTool() const { return appTool_; }
    const std::vector<std::string>& toolAccesi() const { return toolAccesi_; }
    const std::map<std::string, AvvisoPerdita>& avvisi() const { return avvisi_; }
    const std::vector<Spostamento>& spostate() const { return spostate_; }
    const Tolte& tolte() const { return tolte_; }
    const std::map<std::string, Ricerca::Risultato>& rigaDaMostrare() const { return rigaDaMostrare_; }
    const std::optional<std::string>& copiato() const { return copiato_; }
    int lunghezzaCopiata() const { return lunghezzaCopiata_; }

    void impostaErrore(std::optional<std::string> errore);
    void impostaRigaDaMostrare(const std::string& cartella, std::optional<Ricerca::Risultato> riga);
    void impostaCopiato(std::optional<std::string> cartella, int lunghezza);

    // How many notebook texts the periodic passes analysed so far: a pass
    // skips a notebook whose file is the one it last found with nothing to
    // do, also when that was found by an earlier start.
    struct Analisi {
        int righe = 0;     // stale work lines
        int archivio = 0;  // archiving proposals
    };
    const Analisi& analisi() const { return analisi_; }

    bool inVetrina() const { return vetrina_.has_value(); }
    const std::optional<Vetrina>& vetrina() const { return vetrina_; }
    std::int64_t giri() const { return giri_; }

    // --- Persistence and refresh ------------------------------------------
    // Stores the project list under "progetti".
    void salva();
    // The folders under ~/Projects, ~/Developer, ~/Progetti, ~/Sviluppo that
    // hold a notebook.
    static std::vector<std::string> cercaIniziale(const std::string& casa);
    // Reloads one project's notebook when its file changed, or its folder
    // went or came back; whether it did.
    static bool ricarica(Progetto& progetto);
    // One refresh call.
    void aggiorna();
    // Which companion tools are installed and switched on.
    void aggiornaTool();

    // --- Notebook care ----------------------------------------------------
    std::optional<std::size_t> direttiveLunghe(const Progetto& progetto) const;
    std::vector<Copie::Copia> versioni(const Progetto& progetto) const;
    void ripristina(const Copie::Copia& copia, const Progetto& progetto);
    void ignoraAvviso(const Progetto& progetto);
    void dimenticaTolte();
    void dimenticaSpostate();
    void impostaPerVetrina(std::optional<AvvisoPerdita> avviso, std::vector<Spostamento> spostate,
                           std::vector<RigaTolta> tolte, const std::string& per);

    // --- Agent links and linked projects ------------------------------------
    // The hook program the agents' entries start.
    static std::string programmaHook();
    bool configurazioneCompletata() const;
    void impostaConfigurazioneCompletata(bool completata);
    // Stores now, cut to whole seconds, as the agent's link time.
    void segnaCollegato(const std::string& agente);
    // The same without a model (the command-line link mode).
    static void segnaCollegato(Preferenze& preferenze, const std::string& agente,
                               Date::Istante adesso);
    void imposta(const Agente& agente, bool attivo);
    bool inAttesaDiApprovazione(const Agente& agente) const;
    bool codexInAttesa() const;
    bool codexSoloAvvisi() const;
    std::optional<Lettura> ultimaLettura(const Progetto& progetto) const;
    std::vector<Collegamento> collegamentiDi(const Progetto& progetto) const;
    // Whether some folder follows a reference: only then may one notebook's
    // change bring news to another project.
    bool ciSonoCollegati() const;
    std::vector<std::string> riferimenti(const Progetto& progetto) const;
    std::vector<Pendente> pendenti(const Progetto& progetto) const;
    int numeroPendenti(const Progetto& progetto) const;
    std::string nome(const std::string& cartella, const Progetto& in) const;
    void collegaCartella(const Progetto& progetto);
    void imposta(const std::string& derivato, const std::optional<std::string>& riferimento);
    void segna(Collegati::Esito esito, const std::string& novita, const std::string& derivato);

    // --- Project and notebook operations ------------------------------------
    std::vector<RegoleGenerali::Proposta> proposteRegole() const;
    // How many there are, without making them.
    std::size_t numeroProposteRegole() const;
    void spostaRegola(const RegoleGenerali::Proposta& proposta);
    void lasciaRegola(const RegoleGenerali::Proposta& proposta);
    std::optional<Progetto> progetto(const std::string& id) const;
    // The same without a copy: null when none; valid until the model changes.
    const Progetto* cerca(const std::string& id) const;
    bool generaleInUso() const;
    static constexpr const char* percorsoRegolaCursor = ".cursor/rules/brevano.mdc";
    static std::string testoRegolaCursor();
    bool haRegolaCursor(const Progetto& progetto) const;
    int aggiungiRegoleCursor();
    int chatAlLavoro() const;
    int aggiornatiOggi() const;
    std::vector<Agente> agentiCollegati() const;
    // The folder chooser that registers a project: the folder chosen, now
    // registered with its notebook (it may have been already); nothing when
    // the user cancelled or the notebook could not be made.
    std::optional<std::string> scegliCartella();
    std::string cartellaDeiProgetti() const;
    // Whether the folder is registered with its notebook now; else `errore`
    // tells why not.
    bool aggiungi(const std::string& cartella);
    void togli(const Progetto& progetto);
    // The editor's save: writes only when the file still holds `base`.
    bool scrivi(const std::string& testo, const Progetto& progetto, const std::string& base);
    // Adds one line to a section; whether it was written.
    bool aggiungiRiga(const std::string& riga, const std::string& sezione, const Progetto& progetto);

    // --- Search, hits, hand-off and web-chat copy ---------------------------
    std::string percorsoDaMostrare(const std::string& percorso) const;
    std::vector<Ricerca::Risultato> cercaNeiQuaderni(const std::string& testo);
    // Lets go of what the searches keep (the search window closed): the next
    // search reads every notebook again.
    void lasciaRicerca();
    // The bytes the searches keep.
    std::size_t byteRicerca() const;
    std::optional<Progetto> progettoDelQuaderno(const std::string& quaderno) const;
    void mostraRisultato(const Ricerca::Risultato& risultato);
    bool cercaConPannoro(const std::string& testo);
    bool puoCopiare(const Progetto& progetto) const;
    void copiaPerChatWeb(const Progetto& progetto);
    // Opens a project's notebook window (set by the application).
    void impostaApriQuaderno(std::function<void(const std::string&)> apri);

private:
    // Assigns a published field and tells the observers.
    template <class T>
    void pubblica(T& campo, T valore, Campo quale) {
        campo = std::move(valore);
        avvisa(quale);
    }
    // Assigns only a different value; whether it did.
    template <class T>
    bool pubblicaSeDiverso(T& campo, T valore, Campo quale) {
        if (campo == valore) return false;
        pubblica(campo, std::move(valore), quale);
        return true;
    }
    void avvisa(Campi campi);
    void avvisa(const Cambio& cambio);

    // Refresh: each step reads its files only when they changed since the
    // last call.
    // Takes the preferences another process changed: the project list and
    // the logs as stored now; the views read the rest again.
    void riprendiPreferenze();
    // The steps of one refresh call, which aggiorna() runs.
    void giro();
    void aggiornaLetture();
    void aggiornaCollegamenti();
    void riceviMessaggi();
    void aggiornaRegoleCursor();

    // The start: the constructor only loads; the care of refresh call 0 is
    // queued and done in steps on the event loop, one notebook at a time
    // (its loss check, then its periodic passes), as many to a turn of the
    // loop as Dipendenze::turnoAvvio allows, then the Cursor rule
    // files, the pruning of old copies and the notes kept for the next
    // start. A refresh call first finishes what is left of it.
    struct PassoAvvio {
        enum class Cosa { perdita, periodica, fine, pulizia } cosa;
        bool generale = false;
        std::string cartella;  // the project's, when not the general notebook
    };
    void pianificaAvvio();
    // Does the next step; false when none was left.
    bool passoAvvio();
    void finisciAvvio();
    // The project of a step, null when it left the list meanwhile.
    const Progetto* progettoDelPasso(const PassoAvvio& passo, std::size_t& indice) const;
    // The periodic passes' findings, kept in the data folder across starts.
    void leggiQuiete();
    void ricordaQuiete();

    // Care, run by the refresh. The periodic passes skip a notebook whose
    // file is the one they last found with nothing to do until later.
    void cura(const Progetto& progetto);
    // The loss check of cura(); whether the stale work lines come next. The
    // observers it tells may change the list: `progetto` is not used after.
    bool controllaPerdita(const Progetto& progetto);
    void togliRigheVecchie(const Progetto& progetto);
    void ordinaEArchivia(const Progetto& progetto, Date::Istante adesso);
    // Reads the care state stored in the preferences: the archiving log, the
    // notebooks whose directives pass is done, and a removed-lines log still
    // stored as a value, which moves into its log.
    void caricaRegistri();
    // Takes the records the removed-lines log gained since the last read (all
    // of them when it was replaced), then shows it. The first read starts
    // from the summary a read stored, when it is of the same log.
    void leggiTolte();
    // The summary of the log as far as segnoTolte_ (its count, projects and
    // newest records), kept across starts; riprendiRiassuntoTolte() answers
    // false when there is none of this log.
    bool riprendiRiassuntoTolte();
    void salvaRiassuntoTolte();
    // Publishes the log as read with this process's records not stored yet.
    void mostraTolte();
    // Stores the records not stored yet (after emptying the log, when asked);
    // what does not go is tried again at the next call.
    void salvaTolte();
    void salvaSpostate();
    // Stores the notebooks whose directives pass is done, when they grew.
    void salvaDirettive();
    // Calls prendi(quaderno, direttiva) for each rule proposal: a directive
    // of a project that looks general, is not in the general notebook yet
    // and was not left where it is.
    template <class Prendi>
    void perOgniProposta(const Prendi& prendi) const;
    std::optional<std::string> chiediCartella(const std::string& da, const std::string& messaggio);
    // The agent's stored link time, cut to whole seconds.
    std::optional<Date::Istante> collegatoIl(const std::string& agente) const;
    // The date of the agent's last read; the distant past when none.
    Date::Istante ultimaLetturaDi(const std::string& agente) const;
    // The notebook before a write (stato mancante and "" when missing);
    // nothing, with a message in errore, when it exists but cannot be read
    // or its folder is gone.
    std::optional<File::Contenuto> leggiPerScrivere(const Progetto& progetto);
    // Whether the project's folder is there; when it is gone, says so in
    // errore, since nothing can be written into it.
    bool cartellaPresente(const Progetto& progetto);
    // The model's own write of a notebook: replaces the file only when it
    // still holds `base` (nothing: when it is still missing), compared right
    // before the rename, then records it (scritto). False when it changed
    // meanwhile, or, for an automatic write, while another process writes it
    // (Tenuta::Chi); throws Quaderno::NonScrivibile for a notebook that must
    // not be written, std::system_error when the write fails.
    bool scriviProprio(Tenuta::Chi chi, const std::string& quaderno, const std::string& testo,
                       const std::optional<std::string>& base);
    // Shows what judging the files our writes displaced found: each agent's
    // text that could not go back in place, kept as a backup copy, as its
    // notebook's loss notice.
    void prendi(const std::vector<Tenuta::Perdita>& perdite);
    // Records a text the model has just written to a notebook: a backup copy
    // of it, so that the next loss check compares from it and not from the
    // text before, and the own-write record that tells it apart.
    void scritto(const std::string& quaderno, std::string testo);
    Date::Istante adesso() const { return dipendenze_.orologio->adesso(); }
    Preferenze& preferenze() const { return *dipendenze_.preferenze; }

    Dipendenze dipendenze_;
    std::optional<Vetrina> vetrina_;

    std::vector<Progetto> elenco_;
    Progetto generale_;
    std::map<std::string, bool> collegamenti_;
    ArchivioLetture letture_;
    std::optional<std::string> errore_;
    std::map<std::string, std::string> appTool_;
    std::vector<std::string> toolAccesi_;
    std::int64_t giri_ = 0;
    std::map<std::string, AvvisoPerdita> avvisi_;
    std::vector<Spostamento> spostate_;
    Tolte tolte_;       // as shown: tolteLette_, then tolteDaSalvare_
    Tolte tolteLette_;  // the stored log's, as far as segnoTolte_
    Registro::Segno segnoTolte_;
    Registro::Segno segnoRiassunto_;         // where the stored summary stops
    std::vector<RigaTolta> tolteDaSalvare_;  // added by this process, not stored yet
    bool tolteDaSvuotare_ = false;           // emptied by this process, not stored yet
    // The notebook paths whose one-time directives pass is done, and whether
    // some are not stored yet.
    std::set<std::string> direttiveFatte_;
    bool direttiveDaSalvare_ = false;
    std::map<std::string, std::string> attesi_;  // notebook path to the text the model just wrote
    // What judging the held files that an earlier run left found, shown by
    // the first refresh.
    std::vector<Tenuta::Perdita> lasciate_;
    // Notebook path to the copy taken before a loss was seen: the loss is
    // announced only when the next refresh, whatever it finds, still shows it
    // against that copy, since an agent's write may have been read half-way.
    using Dubbio = Copie::Copia;
    std::map<std::string, Dubbio> inDubbio_;
    // What a periodic pass last found in a notebook (by path) with nothing to
    // do: the file then, and the last instant at which the same file still
    // has nothing for it (nothing: until the file changes).
    struct Quiete {
        std::optional<Impronta> impronta;
        std::optional<Date::Istante> finoA;
    };
    std::map<std::string, Quiete> quieteRighe_;
    std::map<std::string, Quiete> quieteArchivio_;
    bool quieteCambiate_ = false;  // since they were last kept
    Analisi analisi_;
    bool caricando_ = false;  // inside the constructor: care is queued, not done
    std::deque<PassoAvvio> avvio_;
    std::size_t indiceAvvio_ = 0;  // where the last step found its project
    bool avvioPianificato_ = false;
    // Whether a pass last found nothing to do in this very file, for reasons
    // that still hold now; `ora` gives now, asked only for the same file.
    template <class Ora>
    static bool quieto(const std::map<std::string, Quiete>& quiete, const std::string& quaderno,
                       const std::optional<Impronta>& impronta, Ora ora);
    std::map<std::string, Ricerca::Risultato> rigaDaMostrare_;
    std::optional<std::string> copiato_;
    int lunghezzaCopiata_ = 0;

    // What the refresh last found in the read log and in each agent's
    // configuration file (by path), by the file's fingerprint.
    struct LettureLette {
        std::string percorso;
        std::optional<Impronta> impronta;
        std::optional<Impronta> giornale;  // the journal of reads beside the log

        bool operator==(const LettureLette&) const = default;
    };
    std::optional<LettureLette> lettureLette_;
    struct CollegamentoLetto {
        std::optional<Impronta> impronta;
        bool attivo = false;
    };
    std::map<std::string, CollegamentoLetto> collegamentiLetti_;

    IndiceRicerca indice_;  // each notebook's searchable text until its file changes
    // The folders whose notebooks `indice_` follows, the general notebook's first.
    std::vector<std::string> cartelleCercate_;
    Sorveglianza sorveglianza_;  // which notebooks may have changed since the last refresh
    std::function<void(const std::string&)> apriQuaderno_;
    std::map<int, Osservatore> osservatori_;
    int prossimoOsservatore_ = 0;
    // Delayed work holds this weakly, so it never runs after the model is gone.
    std::shared_ptr<const void> vita_ = std::make_shared<int>(0);
};
