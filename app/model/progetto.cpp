/*
 * Derives what the windows show from a notebook text, and answers for a project's name and paths.
 * impostaTesto() stores the derived values beside the text; the other methods work out their
 * answer at each call, and esiste() asks the disk.
 */
#include "app/model/progetto.hpp"

#include "core/base/file.hpp"
#include "core/base/percorsi.hpp"
#include "core/base/testo.hpp"
#include "core/notebook/lingua.hpp"
#include "core/notebook/righe_vecchie.hpp"

Progetto::Derivati Progetto::Derivati::di(std::string_view testo) {
    // Looked up once; sections are then matched by address, not by id.
    static const Quaderno::Sezione* const lavoro = Quaderno::sezione("lavoro");
    static const Quaderno::Sezione* const stato = Quaderno::sezione("stato");
    Derivati derivati;
    std::optional<Date::Istante> primoLavoro;  // the earliest time a work line starts with
    Quaderno::perVoce(
        testo,
        [&](const Quaderno::Sezione& sezione, std::string_view voce) {
            if (&sezione == lavoro) {
                ++derivati.chat;
                // Undated entries are skipped; of 2026-01-02 10:00 and 2026-01-01 the second is
                // kept.
                if (std::optional<Date::Istante> quando = RigheVecchie::dataDellaVoce(voce))
                    if (!primoLavoro || *quando < *primoLavoro) primoLavoro = quando;
            } else if (&sezione == stato && !derivati.primoStato) {
                derivati.primoStato = std::string(voce);
            }
        },
        [&](const Quaderno::Sezione& sezione) {
            // Once the first state entry is held, that section is no longer wanted.
            return &sezione == lavoro || (&sezione == stato && !derivati.primoStato);
        });
    if (primoLavoro) derivati.scadenzaRighe = RigheVecchie::scadenzaDi(*primoLavoro);
    derivati.caratteriDirettive = Testo::caratteri(Quaderno::testoDirettive(testo));
    for (RegoleGenerali::Direttiva& direttiva : RegoleGenerali::direttive(testo)) {
        const std::string unaRiga = direttiva.testo();
        std::string piegata = Testo::piega(unaRiga);
        // Inserted as a copy, since the same string may be moved into a candidate below.
        derivati.direttivePiegate.insert(piegata);
        if (RegoleGenerali::sembraGenerale(unaRiga))
            derivati.candidate.push_back({std::move(direttiva), std::move(piegata)});
    }
    return derivati;
}

void Progetto::impostaTesto(std::string nuovo) {
    // Must come before the move, which leaves `nuovo` without a usable text.
    derivati = Derivati::di(nuovo);
    testo = std::move(nuovo);
}

std::string Progetto::nome() const {
    if (generale) return L("Tutte le chat", "All chats");
    return Percorsi::nome(cartella);
}

std::string Progetto::quaderno() const {
    return Percorsi::unisci(cartella, Quaderno::nomeFile);
}

Quaderno::Voci Progetto::righe() const {
    return Quaderno::righe(testo);
}

bool Progetto::esiste() const {
    return File::esisteSeguendoLink(quaderno());
}
