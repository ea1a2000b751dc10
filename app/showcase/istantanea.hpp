// Pictures of the windows without a screen: scatta() draws one view into a
// PNG file, salva() the snapshot set of the user's own data ("--istantanea").
// Both run on the main thread, return once every file is written or skipped
// and report nothing.
#pragma once

#include <QColor>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/showcase/scena.hpp"

namespace Istantanea {

enum class Aspetto { chiaro, scuro };

// The light pass first, then the dark one.
inline constexpr Aspetto aspetti[] = {Aspetto::chiaro, Aspetto::scuro};

// A picture's size in pixels: its width, and the most height it may take.
struct Dimensione {
    int larghezza = 0;
    int altezzaMassima = 0;
};

// The shortest picture, in pixels.
inline constexpr int altezzaMinima = 100;

// Builds the view to draw. It is called once the application wears the
// picture's appearance, so the view starts out in its colours.
using Vista = std::function<std::unique_ptr<QWidget>()>;

// Makes the application's pictures the same on every run: the application's style
// and the DejaVu fonts compiled into the program (grey antialiasing, no
// hinting). Once per process, before the first picture.
void preparaApplicazione();

// Switches the application to the palette of `aspetto`.
void impostaAspetto(Aspetto aspetto);

// Draws the view that `vista` builds, in `aspetto`, on `sfondo` (the
// palette's window colour when absent): exactly dimensione.larghezza wide,
// as tall as the view wants with its scrolling parts unrolled, at least
// altezzaMinima and at most dimensione.altezzaMassima (a taller view keeps
// its top). One device pixel per pixel. The PNG file at `file` is replaced
// whole or left as it was: nothing is written when the picture cannot be
// drawn, encoded or stored.
void scatta(const Vista& vista, Aspetto aspetto, Dimensione dimensione, const std::string& file,
            std::optional<QColor> sfondo = std::nullopt);

// The snapshot set: in `cartella` (created with its parents when missing),
// from one state of the model (refreshed once first), light then dark
// ("-chiaro", "-scuro"): the menu, the settings, the first project's notebook
// (when there is one), the five welcome steps, the general notebook and the
// two icon samples.
void salva(const std::string& cartella, const Scena& scena);

}  // namespace Istantanea
