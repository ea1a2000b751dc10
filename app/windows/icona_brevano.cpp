#include "app/windows/icona_brevano.hpp"

#include "app/windows/simboli.hpp"
#include "app/windows/stile.hpp"

QIcon iconaBrevano(bool attiva, const QPalette& palette) {
    const std::string nome = attiva ? "location.north.circle" : "location.slash.circle";
    const QColor colore = attiva ? palette.color(QPalette::WindowText) : Stile::iconaAttenzione();
    QIcon icona;
    for (int lato : {16, 22, 24, 32, 48, 64}) icona.addPixmap(Simboli::disegna(nome, colore, lato));
    icona.setIsMask(attiva);
    return icona;
}
