// The system symbols the windows name ("book.closed", "globe", ...), drawn
// from the SVGs that the build compiles into the resources (simboli.txt), in
// any colour.
#pragma once

#include <QColor>
#include <QPixmap>
#include <string>

namespace Simboli {

// The resource path of a symbol's SVG.
QString percorso(const std::string& nome);

// Whether the symbol is in the table.
bool esiste(const std::string& nome);

// The symbol drawn in `colore` inside a square of `lato` device-independent
// pixels at `scala` device pixels each; an empty transparent square for a
// symbol that is not in the table.
QPixmap disegna(const std::string& nome, const QColor& colore, int lato, qreal scala = 1.0);

}  // namespace Simboli
