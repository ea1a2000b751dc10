/*
 * Reduces the model and the update owner to two flags, whether an agent is linked and whether a
 * version waits, and derives the icon and tooltip from them. Changes in either source arrive
 * through aggiorna(false), which stays silent while both flags are the same; a palette change
 * forces a redraw.
 */
#include "app/etichetta_barra.hpp"

#include <QApplication>
#include <QEvent>

#include "app/platform/aggiornamenti.hpp"
#include "app/platform/riga_aggiornamento.hpp"
#include "app/platform/segnale_progetti.hpp"
#include "app/windows/icona_brevano.hpp"
#include "app/windows/stile.hpp"
#include "core/notebook/lingua.hpp"

EtichettaBarra::EtichettaBarra(SegnaleProgetti& segnale, Aggiornamenti& aggiornamenti,
                               QObject* genitore)
    : QObject(genitore), segnale_(segnale), aggiornamenti_(aggiornamenti) {
    connect(&segnale_, &SegnaleProgetti::cambiato, this, [this] { aggiorna(false); });
    osservatore_ = aggiornamenti_.osserva([this] { aggiorna(false); });
    qApp->installEventFilter(this);
    // Forced, because with no agent and no update the flags equal their initial false values and
    // icona_ would stay empty.
    aggiorna(true);
}

EtichettaBarra::~EtichettaBarra() {
    // The callback captures this and aggiornamenti_ lives longer, so it must be withdrawn here.
    aggiornamenti_.smettiDiOsservare(osservatore_);
}

std::string EtichettaBarra::testo(bool attiva, bool aggiornamento) {
    std::string testo = attiva ? L("Brevano: attivo", "Brevano: active")
                               : L("Brevano: nessuna AI collegata", "Brevano: no AI connected");
    if (aggiornamento) testo += L(" · versione nuova disponibile", " · new version available");
    return testo;
}

QIcon EtichettaBarra::icona(bool attiva, bool aggiornamento, const QPalette& palette) {
    QIcon base = iconaBrevano(attiva);
    if (!aggiornamento) return base;
    const QColor accento = Stile::tinta(Stile::Colore::accento, palette);
    QIcon conPuntino;
    for (const QSize& misura : base.availableSizes())
        conPuntino.addPixmap(iconaConPuntino(base.pixmap(misura), accento));
    return conPuntino;
}

bool EtichettaBarra::eventFilter(QObject* oggetto, QEvent* evento) {
    // A new palette alters neither flag, yet the dot's colour depends on it, so the comparison has
    // to be bypassed.
    if (oggetto == qApp && evento->type() == QEvent::ApplicationPaletteChange) aggiorna(true);
    return QObject::eventFilter(oggetto, evento);
}

void EtichettaBarra::aggiorna(bool sempre) {
    const bool attiva = !segnale_.progetti().agentiCollegati().empty();
    const bool aggiornamento = aggiornamenti_.versioneDisponibile().has_value();
    if (!sempre && attiva == attiva_ && aggiornamento == aggiornamento_) return;
    attiva_ = attiva;
    aggiornamento_ = aggiornamento;
    icona_ = icona(attiva, aggiornamento, QApplication::palette());
    emit cambiata();
}
