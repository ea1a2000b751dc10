/*
 * Chooses between Italian and English once and keeps the answer in a process-wide atomic. The
 * first italiano() call reads the environment, lets decidi() judge it and publishes the result;
 * later calls only load it. imposta() overwrites the value, whether or not a decision has been
 * made.
 */
#include "core/notebook/lingua.hpp"

#include <stdlib.h>

#include <atomic>

namespace Lingua {

namespace {

// 0 undecided, 1 Italian, 2 English.
std::atomic<int>& scelta() {
    static std::atomic<int> valore{0};
    return valore;
}

}  // namespace

bool decidi(const char* variabile, const std::vector<std::string>& preferite) {
    std::string valore = variabile != nullptr ? variabile
                         : preferite.empty()  ? "en"
                                              : preferite.front();
    return valore.starts_with("it");
}

std::vector<std::string> preferite() {
    std::vector<std::string> lingue;
    // LANGUAGE is a colon-separated priority list; the locale variables hold one.
    if (const char* language = getenv("LANGUAGE"); language != nullptr && *language != '\0') {
        std::string lista = language;
        std::size_t inizio = 0;
        while (inizio <= lista.size()) {
            std::size_t fine = lista.find(':', inizio);
            if (fine == std::string::npos) fine = lista.size();
            // Empty items are skipped: "it::en" gives "it" and "en".
            if (fine > inizio) lingue.push_back(lista.substr(inizio, fine - inizio));
            inizio = fine + 1;
        }
    }
    for (const char* nome : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* valore = getenv(nome);
        if (valore == nullptr || *valore == '\0') continue;
        std::string lingua = valore;
        if (lingua != "C" && lingua != "POSIX" && !lingua.starts_with("C.")) lingue.push_back(lingua);
        break;  // the first one set decides the messages' locale
    }
    return lingue;
}

bool italiano() {
    int valore = scelta().load();
    if (valore == 0) {
        valore = decidi(getenv("BREVANO_LINGUA"), preferite()) ? 1 : 2;
        int atteso = 0;
        // Another thread may have stored a value since the load. The exchange then fails and puts
        // that value in atteso, and this call returns it, so concurrent first callers agree.
        if (!scelta().compare_exchange_strong(atteso, valore)) valore = atteso;
    }
    return valore == 1;
}

void imposta(bool italiano) { scelta().store(italiano ? 1 : 2); }

}  // namespace Lingua
