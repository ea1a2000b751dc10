/*
 * Turns the model's care records into finished sentences. The functions keep no state and choose
 * the language at each call, so the same record reads differently once the language is switched,
 * and a text already returned does not change. Names, paths and lines are inserted as they come.
 * Dates go through one private helper that takes the wanted precision, shared by the single date
 * and by the list of dates.
 */
#include "app/setup/testi_cura.hpp"

#include <QDateTime>
#include <QLocale>
#include <map>

#include "app/windows/numeri.hpp"
#include "core/base/testo.hpp"
#include "core/notebook/contesto.hpp"
#include "core/notebook/lingua.hpp"

namespace TestiCura {

// The order of the cases matters: a vanished folder wins over whatever the loss record says, then
// an emptied notebook, and the counts are used only for what remains. With perse 6 and prima 10
// the last sentence reads "6 righe su 10".
std::string perdita(const Progetti::AvvisoPerdita& avviso, const std::string& nome) {
    if (avviso.cartellaSparita)
        return L("La cartella di " + nome + " non c'è più.", "The " + nome + " folder is gone.");
    if (avviso.perdita.caso == Copie::Perdita::Caso::svuotato) {
        return L("Il quaderno di " + nome + " si è svuotato.",
                 "The " + nome + " notebook was emptied.");
    }
    const std::string perse = std::to_string(avviso.perdita.perse);
    const std::string prima = std::to_string(avviso.perdita.prima);
    return L(
        "Il quaderno di " + nome + " ha perso " + perse + " righe su " + prima + " tutte insieme.",
        "The " + nome + " notebook lost " + perse + " of its " + prima + " lines all at once.");
}

std::string cartellaSparita(const std::string& cartella) {
    return L("Era in " + cartella +
                 ". Se l'hai spostata o rinominata, aggiungila di nuovo con «Aggiungi un "
                 "progetto…».",
             "It was at " + cartella +
                 ". If you moved or renamed it, add it again with «Add a project…».");
}

// The map adds up the lines but sorts by name, so ordine keeps the order of first appearance. For
// sito 3+1+0, app 0+0+1, sito 0+2+0 the result is "sito (6 righe), app (1 riga)", although app
// sorts first.
std::string archiviate(const std::vector<Progetti::Spostamento>& spostate) {
    std::vector<std::string> ordine;
    std::map<std::string, long long> totali;
    for (const Progetti::Spostamento& s : spostate) {
        auto [voce, nuova] = totali.try_emplace(s.progetto, 0);
        if (nuova) ordine.push_back(s.progetto);
        // Converting the first term makes the whole sum run in long long.
        voce->second += static_cast<long long>(s.decisioni) + s.stato + s.dafare;
    }
    std::string voci;
    for (const std::string& nome : ordine) {
        const long long totale = totali[nome];
        // One line takes the singular text; other totals are a number followed by the plural, so
        // 1250 gives "1250 righe".
        voci += (voci.empty() ? "" : ", ") + nome + " (" +
                quanti(static_cast<std::size_t>(totale), L("1 riga", "1 line"), L(" righe", " lines")) + ")";
    }
    return L("Righe vecchie spostate nell'archivio: " + voci + ".",
             "Old lines moved to the archive: " + voci + ".");
}

std::string tolte(const Progetti::Tolte& tolte) {
    const std::string progetti = Testo::unisci(tolte.progetti, ", ");
    // One line has its own sentence because in Italian the verb form and the noun both change, and
    // no digit is shown.
    if (tolte.numero == 1) {
        return L("Tolta da «Chi ci lavora adesso» una riga vecchia (" + progetti + ").",
                 "Removed an old line from «Working on it now» (" + progetti + ").");
    }
    const std::string n = std::to_string(tolte.numero);
    return L("Tolte da «Chi ci lavora adesso» " + n + " righe vecchie (" + progetti + ").",
             "Removed " + n + " old lines from «Working on it now» (" + progetti + ").");
}

// Each line brings its own line break in front, so the text has no trailing break, and with an
// empty ultime the reason stands alone.
std::string dettaglioTolte(const Progetti::Tolte& tolte) {
    std::string testo =
        L("Avevano più di 24 ore: la chat aveva finito senza toglierle.",
          "They were more than 24 hours old: the chat had finished without removing them.");
    for (const Progetti::RigaTolta& riga : tolte.ultime)
        testo += "\n" + riga.progetto + ": " + riga.riga;
    return testo;
}

// The local quanti is the grouped number, 6.240 or 6,240 for 6240, and hides the function of that
// name used in archiviate.
std::string direttiveLungheBreve(std::size_t caratteri, const std::string& nome) {
    const std::string quanti = numeroRaggruppato(static_cast<std::int64_t>(caratteri));
    return L("Direttive di " + nome + " lunghe (" + quanti +
                 " caratteri): accorciale, così all'AI arriva anche il resto del quaderno.",
             nome + " directives are long (" + quanti +
                 " characters): shorten them so your AI also gets the rest of the notebook.");
}

std::string direttiveLunghe(std::size_t caratteri, const std::string& nome) {
    const std::string quanti = numeroRaggruppato(static_cast<std::int64_t>(caratteri));
    // The limit is read from the notebook's own constant, so the sentence follows if that changes.
    const std::string tetto = numeroRaggruppato(static_cast<std::int64_t>(Quaderno::tetto));
    return L("Le direttive di " + nome + " sono lunghe (" + quanti +
                 " caratteri). All'inizio della chat l'AI riceve al massimo " + tetto +
                 " caratteri, e le direttive vengono prima di tutto il resto: accorciale o togli "
                 "quelle che non valgono più.",
             "The " + nome + " directives are long (" + quanti +
                 " characters). At the start of a chat your AI gets at most " + tetto +
                 " characters, and directives come before everything else: shorten them or remove "
                 "the ones that no "
                 "longer apply.");
}

namespace {

// The local date and time of day, to the minute or to the second.
std::string data(Date::Istante istante, bool secondi) {
    // QDateTime built this way is in the local time zone, so the same instant can read differently
    // on another machine.
    const QDateTime quando = QDateTime::fromSecsSinceEpoch(Date::secondi(istante));
    if (Lingua::italiano()) {
        // Language and country are fixed rather than taken from the system, so month names match
        // the sentence around them.
        return QLocale(QLocale::Italian, QLocale::Italy)
            .toString(quando, secondi ? QStringLiteral("d MMM yyyy, HH:mm:ss")
                                      : QStringLiteral("d MMM yyyy, HH:mm"))
            .toStdString();
    }
    // The quotes around at are needed, since a and t would otherwise be read as format letters.
    return QLocale(QLocale::English, QLocale::UnitedStates)
        .toString(quando, secondi ? QStringLiteral("MMM d, yyyy 'at' h:mm:ss AP")
                                  : QStringLiteral("MMM d, yyyy 'at' h:mm AP"))
        .toStdString();
}

}  // namespace

std::string data(Date::Istante istante) { return data(istante, false); }

// Works in two passes: the first writes each date to the minute and counts equal texts, the second
// rewrites with seconds those counted more than once. Of 09:53:07, 09:53:41 and 10:10:00 on one
// day, the first two gain seconds and the third stays "10:10". The result has the order and size
// of the input. Two copies from the same second still read alike.
std::vector<std::string> date(const std::vector<Date::Istante>& istanti) {
    std::vector<std::string> testi;
    std::map<std::string, int> volte;
    // emplace_back returns the new string, which is used as the key right away, so one statement
    // both stores and counts it.
    for (Date::Istante istante : istanti) ++volte[testi.emplace_back(data(istante, false))];
    for (std::size_t i = 0; i < istanti.size(); ++i)
        if (volte[testi[i]] > 1) testi[i] = data(istanti[i], true);
    return testi;
}

}  // namespace TestiCura
