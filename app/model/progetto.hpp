// One registered project: its folder and the notebook text last read there.
#pragma once

#include <optional>
#include <string>

#include "app/model/impronta.hpp"
#include "core/base/date.hpp"
#include "core/notebook/quaderno.hpp"

struct Progetto {
    std::string cartella;                   // absolute folder path; also the identity
    bool generale = false;                  // true only for the general notebook
    std::string testo;                      // the notebook text as last read
    std::optional<Date::Istante> modificato;  // the file's modification time at that read
    // What the last read found: a notebook that exists but cannot be read is
    // not an empty one, and nothing may be written over it.
    bool illeggibile = false;
    // The notebook was missing at that read because its folder is gone:
    // nothing can be written there until the folder comes back.
    bool cartellaSparita = false;
    // The file as that read found it: an unchanged fingerprint means the
    // file is not read again.
    std::optional<Impronta> impronta;

    const std::string& id() const { return cartella; }
    // "Tutte le chat" / "All chats" for the general notebook, else the
    // folder's last component.
    std::string nome() const;
    // The notebook's path: the folder joined with "BREVANO.md".
    std::string quaderno() const;
    // The entries of `testo` by section id.
    Quaderno::Voci righe() const;
    // Whether a file is at the notebook's path right now.
    bool esiste() const;

    bool operator==(const Progetto&) const = default;
};
