// The maker's companion tools: which are installed, their on/off switches,
// the messages two of them leave in this application's inbox, and the
// clean-up of this application's files in their shared folder.
//
// A tool is installed when its desktop entry "<prefisso><id>.desktop"
// (Type=Application, not Hidden) is in the applications folders. Messages
// are JSON files in the inbox "per-brevano" inside the shared folder; each
// one is cleaned, masked and written into the notebook of the folder it
// names, then deleted. Nothing here throws to its callers.
#pragma once

#include <array>
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/date.hpp"
#include "core/base/json.hpp"
#include "core/links/maschera.hpp"

namespace AltriTool {

// The maker's identity: its web site, under which each tool has a page, and
// the reverse-DNS prefix of its tools' desktop entries.
inline constexpr std::string_view sitoProduttore = "https://tessaro.example/";
inline constexpr std::string_view prefissoIdentificatore = "example.tessaro.";

// One companion tool.
struct Tool {
    std::string id;     // "morsello", "vescolo", "pannoro"
    std::string nome;   // display name
    std::string frase;  // one-line description in the interface language
    bool operator==(const Tool&) const = default;
};

// The three tools, in order.
std::vector<Tool> altri();

// The ids of the tools that send messages.
inline constexpr std::array<std::string_view, 2> propri = {"vescolo", "pannoro"};

// The outcome of one inbox message.
struct Esito {
    enum Caso {
        scritto,   // written into `quaderno`
        inAttesa,  // left in the inbox for a later call
        scartato,  // invalid or aimed at a missing folder; deleted
    };
    Caso caso;
    std::string quaderno;  // with scritto only

    bool operator==(const Esito&) const = default;
};

// AI id (lower case) to display name.
const std::map<std::string, std::string, std::less<>>& nomiAI();

// The marker of masked secrets in received texts.
inline constexpr std::string_view nascosto = Maschera::marcatoreAltriTool;

// Received strings are cut to this many characters.
inline constexpr std::size_t lunghezzaMassima = 2000;

// The tools' shared folder: "TESSARO_COLLEGAMENTI" when set and not empty,
// else $XDG_DATA_HOME/Tessaro/Collegamenti. Evaluated at every call.
std::string cartella();

// This application's inbox inside the shared folder.
std::string arrivi();

// Where desktop entries are looked for, in order: "TESSARO_APPLICAZIONI"
// when set and not empty, else $XDG_DATA_HOME/applications and the
// "applications" folder of each of $XDG_DATA_DIRS.
std::vector<std::string> applicazioni();

// The switches file "altri-tool.json" in the data folder; settable before
// first use (the showcase).
std::string& fileInterruttori();

// The tool's web page, in the interface language.
std::string pagina(std::string_view id);

// The path of the tool's desktop entry when the tool is installed.
std::optional<std::string> app(std::string_view id);

// Whether app() finds the tool.
bool installato(std::string_view id);

// The tool's switch: on unless the switches file holds false for it.
bool interruttore(std::string_view id);

// Stores the tool's switch; failures are ignored.
void imposta(std::string_view id, bool acceso);

// Installed and switched on.
bool acceso(std::string_view id);

// The display names of the message-sending tools installed and switched on.
std::vector<std::string> nomiAccesi();

// The text with secrets masked by `nascosto`.
std::string copri(std::string_view testo);

// A received string on one line: control characters and line and paragraph
// separators become blanks, secrets are masked, blanks and tabs trimmed, and
// the result cut to lunghezzaMassima characters.
std::string pulisci(std::string_view testo);

// An ISO 8601 date-time with a zone, or a calendar day ("yyyy-MM-dd" at the
// start) taken as the local start of that day; nothing otherwise.
std::optional<Date::Istante> data(const std::optional<std::string>& testo);

// Day and month: "dd/MM" in Italian, "MM/dd" in English.
std::string giornoBreve(Date::Istante data);

// The source label of a decision from a message's "fonte" (null when
// missing): "(da Pannoro)", with the chat's AI and day when given.
std::string fontePannoro(const Json::Valore& fonte);

// The notebook text with exactly one checker line, "- " + `riga`, in its
// «Stato» section.
std::string impostaRigaVescolo(std::string_view riga, std::string_view testo);

// Applies one message file; `adesso` dates messages without a date and
// tells a message still being written from a broken one. A "progetto" that
// is the root or the home folder itself, or lies in the data folder or the
// shared folder, makes the message invalid. The notebook is replaced only
// when it still holds the text the line was added to, compared right before
// the rename; otherwise the message waits.
Esito ricevi(const std::string& file, Date::Istante adesso);

// Applies every message of the inbox in file-name order and returns the
// notebook path of each message written, in order.
std::vector<std::string> ricevi(Date::Istante adesso);

// The uninstall clean-up: removes the inbox and this application's entries
// in the other tools' inboxes, and the shared folder itself when no tool is
// installed and only ".DS_Store" files are left. Never follows symbolic
// links; failures are ignored.
void togliFileDiBrevano();

}  // namespace AltriTool
