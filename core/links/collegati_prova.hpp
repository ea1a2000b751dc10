// Test support for linked projects: a notebook holding the two
// linked-projects sections.
#pragma once

#include <string>
#include <vector>

// A notebook with the two linked-projects sections holding the given entries.
inline std::string quadernoCollegato(const std::vector<std::string>& novita,
                                     const std::vector<std::string>& esiti = {}) {
    std::string testo = "# Brevano — prova\n\n## Stato\n- 2026-01-01 · tutto bene\n";
    testo += "\n## Novità per i progetti collegati\n";
    for (const std::string& riga : novita) testo += "- " + riga + "\n";
    testo += "\n## Novità dal riferimento\n";
    for (const std::string& riga : esiti) testo += "- " + riga + "\n";
    return testo;
}
