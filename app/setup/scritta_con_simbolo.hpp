// A label with a system symbol before its text: the symbol stands on the
// text's first line, in the text's colour, and the text wraps beside it.
#pragma once

#include <QWidget>
#include <string>

#include "app/windows/stile.hpp"

class Scritta;
class Simbolo;

class ScrittaConSimbolo : public QWidget {
    Q_OBJECT

  public:
    ScrittaConSimbolo(const std::string& simbolo, const std::string& testo, Stile::Testo stile,
                      Stile::Colore colore, QFont::Weight peso = QFont::Normal,
                      QWidget* genitore = nullptr);

    void imposta(const std::string& testo);
    Scritta* scritta() const { return scritta_; }
    Simbolo* simbolo() const { return simbolo_; }

  private:
    Simbolo* simbolo_;
    Scritta* scritta_;
};
