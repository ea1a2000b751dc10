/*
 * Puts a symbol and a wrapping text side by side, with the symbol sized from the text's font; the
 * font must therefore be set before the symbol is made.
 */
#include "app/setup/scritta_con_simbolo.hpp"

#include <QFontMetrics>
#include <QHBoxLayout>

#include "app/windows/componenti.hpp"

ScrittaConSimbolo::ScrittaConSimbolo(const std::string& simbolo, const std::string& testo,
                                     Stile::Testo stile, Stile::Colore colore, QFont::Weight peso,
                                     QWidget* genitore)
    : QWidget(genitore), scritta_(new Scritta(testo, stile, colore)) {
    scritta_->setObjectName(QStringLiteral("testo"));
    scritta_->setFont(Stile::carattere(stile, peso));
    // The symbol is as tall as the first line, so the two stand side by side.
    const int riga = QFontMetrics(scritta_->font()).height();
    simbolo_ = new Simbolo(simbolo, colore, riga);
    auto* disposizione = new QHBoxLayout(this);
    disposizione->setContentsMargins(0, 0, 0, 0);
    disposizione->setSpacing(6);
    disposizione->addWidget(simbolo_, 0, Qt::AlignTop);
    // Stretch 1 gives the text the width the symbol leaves, and both are aligned to the top, so
    // extra lines of text grow downwards without moving the symbol.
    disposizione->addWidget(scritta_, 1, Qt::AlignTop);
}

void ScrittaConSimbolo::imposta(const std::string& testo) {
    scritta_->imposta(testo);
}
