/*
 * Turns the state of the projects model into a column of notice boxes. Each rebuild gathers two
 * parallel lists, the keys wanted and the functions that make their boxes, and hands them to
 * riquadri_, which is also given the way to bring an existing box up to date. The buttons act on
 * the model or the application and leave the boxes alone; the model's signal then asks for a new
 * rebuild, which adds or drops boxes. Boxes keep a notebook's id and look it up again at each use,
 * so they hold no pointer into the model's list.
 */
#include "app/setup/avvisi_cura.hpp"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTextDocument>
#include <QVBoxLayout>
#include <functional>
#include <utility>
#include <vector>

#include "app/setup/ripristino.hpp"
#include "app/setup/scritta_con_simbolo.hpp"
#include "app/setup/testi_cura.hpp"
#include "app/windows/componenti.hpp"
#include "app/windows/mostra_se.hpp"
#include "app/windows/ordine_tab.hpp"
#include "core/notebook/lingua.hpp"

using Stile::Colore;
using Stile::Testo;

namespace {

// A notice box: its content in callout type, on its colour at opacity 0.1.
// It reads what it shows from the model each time it is brought up to date.
class RiquadroAvviso : public Riquadro {
  public:
    // The key is also the object name, so a box can be found in the window by the key it has in
    // the list.
    RiquadroAvviso(Colore colore, const std::string& chiave) : Riquadro(colore, 0.1, 8) {
        setObjectName(QString::fromStdString(chiave));
        setFont(Stile::carattere(Testo::richiamo));
        colonna_ = new QVBoxLayout(this);
        colonna_->setContentsMargins(9, 9, 9, 9);
        colonna_->setSpacing(5);
    }
    // Has to run once before a box is shown, since the constructors leave the labels empty.
    virtual void aggiorna() = 0;

  protected:
    QPushButton* pulsante(const std::string& testo, const char* nome,
                          std::function<void()> azione) {
        QPushButton* nuovo = pulsanteStandard(testo, Stile::carattere(Testo::richiamo));
        nuovo->setObjectName(QString::fromLatin1(nome));
        // With the box as the context object, the connection ends when the box is destroyed, so an
        // action that captured it cannot run afterwards.
        QObject::connect(nuovo, &QPushButton::clicked, this, std::move(azione));
        return nuovo;
    }

    QVBoxLayout* colonna_;
};

// A notebook that lost entries: what happened, the copy that still has
// them, and restore / open / it's fine.
class RiquadroPerdita : public RiquadroAvviso {
  public:
    RiquadroPerdita(Ambiente ambiente, std::string id)
        : RiquadroAvviso(Colore::rosso, "perdita:" + id),
          ambiente_(ambiente),
          id_(std::move(id)),
          titolo_(new ScrittaConSimbolo("exclamationmark.triangle.fill", "", Testo::richiamo,
                                        Colore::primario, QFont::Medium)),
          copia_(new Scritta("", Testo::richiamo, Colore::secondario)) {
        titolo_->setObjectName(QStringLiteral("titolo"));
        titolo_->scritta()->aCapoOvunque();  // a project's name may be one long word
        copia_->setObjectName(QStringLiteral("copia"));
        auto* pulsanti = new QHBoxLayout;
        pulsanti->setSpacing(6);
        ripristina_ = pulsante(L("Ripristina", "Restore"), "ripristina",
                               [this] { ripristinaAvviso(ambiente_.progetti, id_); });
        apri_ = pulsante(L("Apri il quaderno", "Open the notebook"), "apriQuaderno", [this] {
            // The application may be absent; the button then does nothing.
            if (ambiente_.applicazione) ambiente_.applicazione->apriQuaderno(id_);
        });
        pulsanti->addWidget(ripristina_);
        pulsanti->addWidget(apri_);
        pulsanti->addWidget(pulsante(L("Va bene così", "It's fine"), "vaBene", [this] {
            // The project is looked up at the click, since it may have left the model after the
            // box was made.
            if (auto progetto = ambiente_.progetti.progetto(id_))
                ambiente_.progetti.ignoraAvviso(*progetto);
        }));
        pulsanti->addStretch(1);
        colonna_->addWidget(titolo_);
        colonna_->addWidget(copia_);
        // The widgets of the row get their parent here, when its layout joins one that belongs to
        // the box.
        colonna_->addLayout(pulsanti);
    }

    // Finds project and notice again by id. If either has gone there is nothing to say, and the
    // box keeps its last text.
    void aggiorna() override {
        const Progetti& progetti = ambiente_.progetti;
        const Progetto* progetto = progetti.cerca(id_);
        const auto avviso = progetti.avvisi().find(id_);
        if (!progetto || avviso == progetti.avvisi().end()) return;
        titolo_->imposta(TestiCura::perdita(avviso->second, progetto->nome()));
        // A notebook gone with its folder has nowhere to be restored or opened.
        const bool sparita = avviso->second.cartellaSparita;
        // Set in both directions because the same box serves its key over many updates: a notebook
        // that first lost lines and then its folder keeps the box but loses these two buttons.
        ripristina_->setVisible(!sparita);
        apri_->setVisible(!sparita);
        if (sparita) {
            copia_->imposta(TestiCura::cartellaSparita(progetto->cartella));
            return;
        }
        const std::string data = TestiCura::data(avviso->second.copia.data);
        copia_->imposta(
            L("C'è la copia di prima (" + data + "): puoi rimetterla con un clic.",
              "There's the copy from before (" + data + "): you can put it back with one click."));
    }

  private:
    Ambiente ambiente_;
    const std::string id_;
    ScrittaConSimbolo* titolo_;
    Scritta* copia_;
    QPushButton* ripristina_ = nullptr;
    QPushButton* apri_ = nullptr;
};

// A one-line notice: a label with its tooltip and one button.
class RiquadroRiga : public RiquadroAvviso {
  public:
    // The label and its longer tooltip are made in one call, so both describe the same state of
    // the model.
    struct Testi {
        std::string testo;
        std::string suggerimento;
    };

    // `testi` is a function and not a text: it is called at each update, so a box that stays shows
    // the new figures.
    RiquadroRiga(Colore colore, const std::string& chiave, const std::string& simbolo,
                 std::function<Testi()> testi, const std::string& pulsanteTesto,
                 const char* pulsanteNome, std::function<void()> azione)
        : RiquadroAvviso(colore, chiave),
          testi_(std::move(testi)),
          etichetta_(new ScrittaConSimbolo(simbolo, "", Testo::richiamo, Colore::primario)) {
        etichetta_->setObjectName(QStringLiteral("etichetta"));
        etichetta_->scritta()->aCapoOvunque();  // a project's name may be one long word
        auto* riga = new QHBoxLayout;
        riga->setSpacing(8);
        // The label takes all the spare width; the button keeps its own and stays level with the
        // first line when the label wraps.
        riga->addWidget(etichetta_, 1, Qt::AlignTop);
        riga->addSpacing(4);
        riga->addWidget(pulsante(pulsanteTesto, pulsanteNome, std::move(azione)), 0, Qt::AlignTop);
        colonna_->addLayout(riga);
    }

    void aggiorna() override {
        const Testi testi = testi_();
        etichetta_->imposta(testi.testo);
        // Rich text built from the escaped plain text, so line feeds break lines.
        etichetta_->setToolTip(Qt::convertFromPlainText(QString::fromStdString(testi.suggerimento),
                                                        Qt::WhiteSpaceNormal));
    }

  private:
    std::function<Testi()> testi_;
    ScrittaConSimbolo* etichetta_;
};

}  // namespace

AvvisiCura::AvvisiCura(Ambiente ambiente, QWidget* genitore)
    : QWidget(genitore),
      ambiente_(ambiente),
      ricostruzione_(this, [this] { ricostruisci(); }),
      riquadri_(new QVBoxLayout(this)) {
    setObjectName(QStringLiteral("riquadriCura"));
    riquadri_.disposizione()->setContentsMargins(0, 0, 0, 0);
    riquadri_.disposizione()->setSpacing(8);
    connect(&ambiente_.segnale, &SegnaleProgetti::cambiato, this,
            [this] { ricostruzione_.chiedi(); });
    // The first build does not wait for a signal, so the view has its boxes, or is hidden, as soon
    // as it is constructed.
    ricostruisci();
}

// The order in which keys are added is the order asked of the column. No widget is made while they
// are gathered: a key only brings the function that can make its box.
void AvvisiCura::ricostruisci() {
    Ambiente& a = ambiente_;
    const Progetti& progetti = a.progetti;
    // The general notebook is not in elenco(), so it is put in front by hand. These pointers serve
    // this pass only; whatever lives longer copies the id.
    std::vector<const Progetto*> quaderni = {&progetti.generale()};
    for (const Progetto& progetto : progetti.elenco()) quaderni.push_back(&progetto);

    std::vector<std::string> chiavi;
    std::vector<std::function<RiquadroAvviso*()>> nuovi;
    // Keeps the two lists in step: position i in one belongs to position i in the other, which the
    // call to allinea relies on.
    auto aggiungi = [&](std::string chiave, std::function<RiquadroAvviso*()> nuovo) {
        chiavi.push_back(std::move(chiave));
        nuovi.push_back(std::move(nuovo));
    };
    // Makes the click action for a notebook. `a` refers to the member ambiente_, not to a local,
    // so the action may keep the reference after this function returns, while the id is copied
    // into it.
    auto apri = [&a](const std::string& id) {
        return [&a, id] {
            if (a.applicazione) a.applicazione->apriQuaderno(id);
        };
    };

    for (const Progetto* quaderno : quaderni) {
        if (progetti.avvisi().count(quaderno->id()) == 0) continue;
        aggiungi("perdita:" + quaderno->id(),
                 [&a, id = quaderno->id()] { return new RiquadroPerdita(a, id); });
    }
    if (!progetti.spostate().empty()) {
        aggiungi("archivio", [&a] {
            auto testi = [&a] {
                return RiquadroRiga::Testi{
                    TestiCura::archiviate(a.progetti.spostate()),
                    L("Per tenere corto il quaderno: sono in BREVANO-archivio.md, nella cartella "
                      "del "
                      "progetto. Le direttive restano tutte nel quaderno.",
                      "To keep the notebook short: they're in BREVANO-archivio.md, in the project "
                      "folder. All directives stay in the notebook.")};
            };
            // Ok empties the model's log; with the log empty the next rebuild no longer asks for
            // this key.
            return new RiquadroRiga(Colore::accento, "archivio", "archivebox", testi, L("Ok", "OK"),
                                    "ok", [&a] { a.progetti.dimenticaSpostate(); });
        });
    }
    for (const Progetto* quaderno : quaderni) {
        if (!progetti.direttiveLunghe(*quaderno)) continue;
        const std::string chiave = "direttive:" + quaderno->id();
        // `apri`, `chiave` and the id are copied because they are locals of this pass; only `a` is
        // held by reference.
        aggiungi(chiave, [&a, apri, chiave, id = quaderno->id()] {
            auto testi = [&a, id] {
                const Progetto* progetto = a.progetti.cerca(id);
                // The project may be gone when the text is asked for; an empty text stands in
                // until the box is dropped.
                if (!progetto) return RiquadroRiga::Testi{};
                // The directives may have become short again since the key was added, and then
                // there is no count to read.
                const std::size_t caratteri = a.progetti.direttiveLunghe(*progetto).value_or(0);
                return RiquadroRiga::Testi{
                    TestiCura::direttiveLungheBreve(caratteri, progetto->nome()),
                    TestiCura::direttiveLunghe(caratteri, progetto->nome())};
            };
            return new RiquadroRiga(Colore::arancio, chiave, "text.badge.checkmark", testi,
                                    L("Apri", "Open"), "apri", apri(id));
        });
    }
    if (!progetti.tolte().empty()) {
        aggiungi("tolte", [&a] {
            auto testi = [&a] {
                return RiquadroRiga::Testi{TestiCura::tolte(a.progetti.tolte()),
                                           TestiCura::dettaglioTolte(a.progetti.tolte())};
            };
            return new RiquadroRiga(Colore::secondario, "tolte", "clock.arrow.circlepath", testi,
                                    L("Ok", "OK"), "ok", [&a] { a.progetti.dimenticaTolte(); });
        });
    }

    // A new box is filled right after it is made, and one already there is only refreshed. The
    // cast holds because every view in this list comes from the functions in `nuovi`, which return
    // a RiquadroAvviso.
    riquadri_.allinea(
        chiavi,
        [&](std::size_t i) {
            RiquadroAvviso* riquadro = nuovi[i]();
            riquadro->aggiorna();
            return riquadro;
        },
        [](QWidget* vista, std::size_t) { static_cast<RiquadroAvviso*>(vista)->aggiorna(); });
    // A box made now would come last in Tab's round.
    ordinaTab(*this, riquadri_.viste());
    mostraSe(this, !chiavi.empty());
}
