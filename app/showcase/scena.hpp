// What the pictures draw: the application's windows put together as the
// application shows them (with the views other modules place in them), on
// the model and the platform the picture mode was given.
#pragma once

#include <QWidget>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "app/windows/ambiente.hpp"
#include "app/windows/menu_view.hpp"

class Accensione;
class Aggiornamenti;

struct Scena {
    Ambiente ambiente;  // the model, its signal and the platform; no shell
    Aggiornamenti& aggiornamenti;
    Accensione& accensione;

    Progetti& progetti() const { return ambiente.progetti; }

    // The menu window with its care notices.
    std::unique_ptr<MenuView> menu() const;
    // The notebook window of a project id, with its cards.
    std::unique_ptr<QWidget> quaderno(const std::string& id) const;
    // The settings window with its companion-tools section.
    std::unique_ptr<QWidget> impostazioni() const;
    // The welcome window at `passo`, on a procedure of its own (never the
    // application's), whose agent choices are `scelte` when given and a
    // fresh procedure's otherwise. Closing does nothing.
    std::unique_ptr<QWidget> benvenuto(std::int64_t passo,
                                       const std::optional<std::map<std::string, bool>>& scelte) const;
};

// The tray icon's sample: the icon of the state, drawn twice its size about
// its centre, then "attiva" or "nessuna AI" (in every language).
std::unique_ptr<QWidget> campioneIcona(bool attiva);
