// One registered project: its folder and the notebook text last read there,
// with what the views show of that text, worked out once per read.
#pragma once

#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/model/impronta.hpp"
#include "core/base/date.hpp"
#include "core/notebook/quaderno.hpp"
#include "core/notebook/regole_generali.hpp"

struct Progetto {
    // What the windows count and show of one notebook text: the views add
    // these up instead of reading every notebook again at each change.
    struct Derivati {
        // A directive that looks valid for every project, with its one-line
        // text case-folded for comparing it with the general notebook's.
        struct Candidata {
            RegoleGenerali::Direttiva direttiva;
            std::string piegata;
            bool operator==(const Candidata&) const = default;
        };

        std::size_t chat = 0;                   // entries of «Chi ci lavora adesso»
        std::optional<std::string> primoStato;  // the first entry of «Stato»
        std::size_t caratteriDirettive = 0;     // characters of the directives part
        std::vector<Candidata> candidate;       // directives that look general, in file order
        // Every directive's one-line text, case-folded: what a general
        // notebook already holds.
        std::set<std::string> direttivePiegate;
        // RigheVecchie::scadenza() of the text, for the care pass.
        std::optional<Date::Istante> scadenzaRighe;

        static Derivati di(std::string_view testo);
        bool operator==(const Derivati&) const = default;
    };

    std::string cartella;                   // absolute folder path; also the identity
    bool generale = false;                  // true only for the general notebook
    // The notebook text as last read. Set it with impostaTesto(), which keeps
    // `derivati` in step.
    std::string testo;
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
    Derivati derivati;  // of `testo`

    // Sets the text and works out what the views show of it.
    void impostaTesto(std::string nuovo);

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
