// Test support for the views: the test program's one application, a model on
// the fakes with its change signal and a recording shell, and pictures of
// the windows in both appearances.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QTest>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/model/finti.hpp"
#include "app/windows/ambiente.hpp"
#include "app/windows/componenti.hpp"
#include "core/base/prova.hpp"
#include "core/notebook/lingua.hpp"

namespace ProvaFinestre {

// The test program's application, created on first use: offscreen, our style,
// DejaVu Sans, the light palette.
QApplication& applicazione();

// Runs the event loop until nothing is left to do: queued signals, rebuilds
// and deferred deletions.
void gira();

// Switches the application to the light or dark palette.
void impostaAspetto(bool scuro);

// With BREVANO_SALVA_IMMAGINI set, renders the window into
// /tmp/brevano-viste/<nome>-chiaro.png and <nome>-scuro.png.
void salvaImmagini(QWidget& finestra, const std::string& nome);

// `colore`, with its opacity, laid over the opaque `fondo`.
QColor sopra(const QColor& colore, const QColor& fondo);

// The contrast ratio of `colore`, laid over the opaque `fondo`, against
// `fondo`, as accessibility guidelines count it: 1 to 21.
double contrasto(const QColor& colore, const QColor& fondo);

// One stop of the keyboard's round of a window with Tab.
struct Fermata {
    QWidget* widget;
    std::string nome;  // class and object name, for messages
    bool segno;        // the window looks different with the focus there
    bool inVista;      // the widget lies whole in view, inside whatever scrolls
};

// Activates `finestra`, shown, and goes round it with Tab from its first
// stop until the focus comes back there: every stop, in order.
std::vector<Fermata> giroDiTab(QWidget& finestra);

// A shell that records what it is asked: "apriQuaderno <id>", "apriRicerca", ...
class ApplicazioneFinta : public Applicazione {
public:
    void apriQuaderno(const std::string& id) override { chiamate.push_back("apriQuaderno " + id); }
    void apriRicerca() override { chiamate.push_back("apriRicerca"); }
    void apriImpostazioni() override { chiamate.push_back("apriImpostazioni"); }
    void apriGuida() override { chiamate.push_back("apriGuida"); }
    void apriBenvenuto(bool daCapo) override {
        chiamate.push_back(daCapo ? "apriBenvenuto daCapo" : "apriBenvenuto");
    }
    void disinstalla() override { chiamate.push_back("disinstalla"); }
    void controllaAggiornamenti() override { chiamate.push_back("controllaAggiornamenti"); }
    void esci() override { chiamate.push_back("esci"); }

    std::vector<std::string> chiamate;
};

// A model on the fakes. Write the files and preferences first, then avvia().
class Banco {
public:
    Banco();
    ~Banco();

    // A project folder in a fresh temporary folder, with a notebook holding
    // `testo` unless it is nothing, added to the preference "progetti".
    std::string progetto(const std::string& nome, const std::optional<std::string>& testo);
    // Builds the model (refresh call 0 and the care that follows the start
    // included) and its signal.
    Progetti& avvia(std::optional<Progetti::Vetrina> vetrina = std::nullopt);

    Progetti& progetti() { return *progetti_; }
    Ambiente ambiente(bool conApplicazione = true);

    Finti finti;
    ApplicazioneFinta applicazione;

private:
    Prova::Cartella cartella_;
    std::vector<std::string> cartelle_;
    std::unique_ptr<Progetti> progetti_;
    std::unique_ptr<SegnaleProgetti> segnale_;
};

// A test of one view on a bench: it finds the view's widgets by object
// name, and puts the language back to Italian at the end.
template <class Vista>
class ProvaVista : public ::testing::Test {
protected:
    ~ProvaVista() override {
        vista_.reset();
        Lingua::imposta(true);
    }

    template <class T = QWidget>
    T* trova(const char* nome) {
        T* trovato = vista_->template findChild<T*>(QString::fromLatin1(nome));
        EXPECT_NE(trovato, nullptr) << nome;
        return trovato;
    }
    bool visibile(const char* nome) { return trova(nome)->isVisible(); }
    std::string testo(const char* nome) { return trova<Scritta>(nome)->text().toStdString(); }
    void clicca(const char* nome) {
        QTest::mouseClick(trova<QAbstractButton>(nome), Qt::LeftButton);
        gira();
    }

    Banco banco;
    std::unique_ptr<Vista> vista_;
};

}  // namespace ProvaFinestre
