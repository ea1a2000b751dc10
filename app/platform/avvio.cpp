#include "app/platform/avvio.hpp"

#include <errno.h>
#include <unistd.h>

#include <exception>
#include <optional>
#include <system_error>
#include <vector>

#include "app/model/preferenze.hpp"
#include "app/platform/voce_desktop.hpp"
#include "core/base/file.hpp"
#include "core/base/percorsi.hpp"

namespace Avvio {

namespace {

// The entry that starts `programma` at login. A "%" in the path is written
// "%%" as the format says, but GLib looks the program up before undoing that
// and would find nothing: such a path is handed, as an argument of its own,
// to a fixed "sh -c" line that runs it, so the path never becomes part of a
// command (nor, as with "env", a variable assignment when it holds "=").
std::string testoVoce(const std::string& programma) {
    const std::vector<std::string> riga =
        programma.find('%') == std::string::npos
            ? std::vector<std::string>{programma}
            : std::vector<std::string>{"sh", "-c", "exec \"$0\"", programma};
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Brevano\n"
           "Comment=Il quaderno condiviso delle tue AI\n"
           "Comment[en]=Your AIs' shared notebook\n"
           "Exec=" +
           VoceDesktop::exec(riga) +
           "\n"
           "Icon=brevano\n"
           "Terminal=false\n"
           "X-GNOME-Autostart-enabled=true\n";
}

void scriviVoce(const std::string& programma) {
    File::creaCartella(Percorsi::cartellaDi(voce()));
    File::scrivi(voce(), testoVoce(programma));
}

void togliVoce() {
    if (unlink(voce().c_str()) != 0 && errno != ENOENT)
        throw std::system_error(errno, std::generic_category(), voce());
}

}  // namespace

std::string voce() {
    // The autostart folder sits beside the preferences' own folder, in
    // $XDG_CONFIG_HOME.
    const std::string configurazione =
        Percorsi::cartellaDi(Percorsi::cartellaDi(PreferenzeFile::percorsoPredefinito()));
    return Percorsi::unisci(configurazione, "autostart/brevano.desktop");
}

bool attivo() {
    std::optional<std::string> testo = File::testo(voce());
    if (!testo) return false;
    const auto chiavi = VoceDesktop::chiavi(*testo);
    return !VoceDesktop::booleano(chiavi, "Hidden").value_or(false) &&
           VoceDesktop::booleano(chiavi, "X-GNOME-Autostart-enabled").value_or(true);
}

void imposta(bool acceso, Preferenze& preferenze, const std::string& programma) {
    if (acceso)
        scriviVoce(programma);
    else
        togliVoce();
    preferenze.imposta(chiavePreferenza, true);
}

void controllaAllAvvio(Preferenze& preferenze, bool installato, const std::string& programma) {
    if (!installato) return;
    if (!preferenze.booleano(chiavePreferenza).value_or(false) || attivo()) {
        try {
            scriviVoce(programma);
        } catch (const std::exception&) {
        }
    }
    preferenze.imposta(chiavePreferenza, true);
}

void togli() {
    try {
        togliVoce();
    } catch (const std::exception&) {
    }
}

}  // namespace Avvio
