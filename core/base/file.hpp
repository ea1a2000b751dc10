// The one reader and the one writer of files.
//
// Reading never blocks (FIFOs and devices are not files here) and never
// throws; it tells a missing file from one that cannot be read. Writing is
// atomic and throws ErroreFile on failure (a std::system_error that tells
// what failed, on which path, with the system's error number). A path
// holding NUL names no file: it is unreadable, absent, and never written.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/base/scrittori.hpp"

namespace File {

enum class Stato { letto, mancante, illeggibile };

// One version of a file's content as the file system tells it: the file's
// identity, size, and its modification and change times in nanoseconds. Any
// write changes the change time, so equal versions mean equal content, as
// long as the writes did not fall within one tick of the file system's clock.
struct Versione {
    dev_t dispositivo = 0;
    ino_t nodo = 0;
    off_t misura = 0;
    std::int64_t modificato = 0;  // nanoseconds since the epoch
    std::int64_t cambiato = 0;    // nanoseconds since the epoch

    bool operator==(const Versione&) const = default;
};

struct Contenuto {
    Stato stato = Stato::mancante;
    std::string testo;  // only when stato is letto
    // The version the text was read from; nothing when the file changed
    // while it was read.
    std::optional<Versione> versione;
    bool letto() const { return stato == Stato::letto; }
};

inline constexpr std::size_t tettoLettura = 64u << 20;

// Reads a regular file (following symbolic links) as UTF-8 text. Nothing at
// the path is mancante; anything else that is not a readable regular file of
// valid UTF-8 within `tetto` bytes is illeggibile.
Contenuto leggi(const std::string& percorso, std::size_t tetto = tettoLettura);

// Whether a read checks that the text is UTF-8: a caller that knows the
// file's version was checked when it was read before may skip it.
enum class ControlloUtf8 { si, giaFatto };

// Reads a file as leggi() does without holding it whole: `pezzo` receives
// its text in pieces of whole lines, in order, each checked to be UTF-8
// (unless `controllo` says it was) before it is given. A piece ends with a
// line feed, but for the last one (`ultimo`), which holds what follows the
// last line feed, possibly nothing. The answer holds no text; when it is not
// letto, the pieces given are not the file's text and must be dropped.
Contenuto leggiAPezzi(const std::string& percorso,
                      const std::function<void(std::string_view pezzo, bool ultimo)>& pezzo,
                      ControlloUtf8 controllo = ControlloUtf8::si,
                      std::size_t tetto = tettoLettura);

// The text of a readable file, else nothing (missing and unreadable alike).
std::optional<std::string> testo(const std::string& percorso, std::size_t tetto = tettoLettura);

enum class Sincronia { no, si };

// Replaces the file atomically: the text goes to a temporary file in the
// same folder (unnamed until complete where the file system allows it),
// fsync when asked, rename onto the target. Through a symbolic link the
// link's target is replaced; a link whose target is missing is refused
// (Cosa::apertura, ENOENT), never made to point at a new file. An existing
// file keeps its mode, owner and group; one that this user may not write is
// never replaced, and one with a second name, or whose owner or group a new
// file cannot take, is written in place instead. A new file gets
// `modoNuovo`. Our temporary files left in the folder by a process that died
// mid-write go first (togliProvvisoriVecchi).
// Throws std::system_error.
void scrivi(const std::string& percorso, std::string_view testo,
            Sincronia sincronia = Sincronia::no, mode_t modoNuovo = 0644);

// The file that a conditional write displaced, kept open, locked and under
// our temporary name beside the target (or the name tieni gives it) instead
// of removed: a program that held it open (writing it in place, or
// appending through a descriptor it keeps) may still write its end there
// after the check. Removed when let go, unless something else took its name
// meanwhile.
class Spostato {
public:
    Spostato();
    ~Spostato();
    Spostato(Spostato&&) noexcept;
    Spostato& operator=(Spostato&&) noexcept;

    // A held file that a program ended without letting go left at
    // `percorso`, beside `bersaglio`, taken as displaced when the file held
    // `visto`: written after the check whenever its text differs. Nothing
    // when it cannot be opened, or a running program holds it (locked).
    static Spostato lasciato(const std::string& percorso, const std::string& bersaglio,
                             std::string visto);

    // Whether a displaced file is held.
    explicit operator bool() const { return stato_ != nullptr; }
    // Its text when something was written to it after the write checked it
    // (the newer text of whoever held it open); nothing when it is as it was.
    std::optional<std::string> scrittoDopo() const;
    // Its text as the write checked it.
    const std::string& visto() const;
    // Its whole text now, read through the descriptor: also once its name is
    // gone. Nothing when it cannot be read.
    std::optional<std::string> testo() const;
    // The file it was displaced from.
    const std::string& bersaglio() const;
    // Whether it still lies at its name: nobody removed or replaced it.
    bool alSuoPosto() const;
    // Whether any process holds it open for writing.
    Scrittori::Risposta scrittori() const;
    // Gives it `nome` in its folder, never over another file; whether it did.
    bool tieni(const std::string& nome);
    // The name it lies at now; empty once it has none of ours.
    const std::string& nome() const;

private:
    struct Stato;
    std::unique_ptr<Stato> stato_;
    friend bool scriviSe(const std::string&, std::string_view, const std::function<bool()>&,
                         Sincronia, mode_t, Spostato*);
};

// As scrivi, but only over the file that `valido` approves, and never over a
// write made by another program after that: the file is taken as it is
// (identity, size, time, bytes), then `valido` is asked, once the new text
// is complete beside the target; false leaves the file untouched and returns
// false. The new text then trades places with the file (renameat2 with
// RENAME_EXCHANGE), and when the file it displaced is not exactly the one
// taken (replaced, written to in place, or written to through a descriptor
// held open across the exchange) the two trade back and the answer is false,
// as when `valido` refuses; our file, which stood at the path meanwhile,
// then goes to `spostato` when given, as a file displaced when it held our
// text. A file that scrivi would write in place is refused (soloInPosto).
// The file displaced goes to `spostato` when given (a write still to come
// through a descriptor held open lands there), else it is removed. A
// missing file is created only while nothing is there. Where the file
// system cannot exchange names, a plain rename.
bool scriviSe(const std::string& percorso, std::string_view testo,
              const std::function<bool()>& valido, Sincronia sincronia = Sincronia::no,
              mode_t modoNuovo = 0644, Spostato* spostato = nullptr);

// Whether a write can change the file only in place: a regular file with a
// second name, or whose owner or group a new file of ours cannot take. A
// conditional write refuses it (Cosa::soloInPosto).
bool soloInPosto(const std::string& percorso);

// The user's own save of such a file, in place: only while it is the file
// `valido` approved, unchanged since it was taken, and once the space the
// text needs is reserved; false, changing nothing, when it changed. The
// caller keeps a copy of the text first: a crash between the write and the
// cut of the old tail leaves both. Throws std::system_error (a full disk,
// changing nothing).
bool scriviInPostoSe(const std::string& percorso, std::string_view testo,
                     const std::function<bool()>& valido, Sincronia sincronia = Sincronia::si);

// Creates the file with the whole text only when nothing is at the path: the
// text goes to a temporary file first (unnamed where the file system allows
// it), so a failure never leaves a cut-short file behind. Returns false when
// something already exists there (left untouched). Throws std::system_error
// on other failures.
bool creaSenzaSostituire(const std::string& percorso, std::string_view testo,
                         Sincronia sincronia = Sincronia::no, mode_t modo = 0644);

// Removes the temporary files of our writes that a process killed mid-write
// left in `cartella`: names "." + a file's name + ".brevano-provvisorio-" +
// twelve letters or digits, regular files of this user with no other name,
// neither modified nor changed for a minute before `adesso`, and not locked
// by a write under way. Nothing else is ever removed.
void togliProvvisoriVecchi(const std::string& cartella, std::time_t adesso);
// Whether a file name is one of those temporary names.
bool nomeProvvisorio(std::string_view nome);

// Makes a file written without fsync durable: its bytes, then its name in
// its folder. Whether its bytes reached the disk; never throws.
bool sincronizza(const std::string& percorso);

// Appends to an existing file and fsyncs it; a short write throws.
void accoda(const std::string& percorso, std::string_view testo);

// Creates the folder and any missing parents; the folders created get
// `modo`. An existing folder is success. Whether this call made the folder.
// Throws std::system_error.
bool creaCartella(const std::string& percorso, mode_t modo = 0755);

// The version of the file at the path (links followed); nothing when there
// is none.
std::optional<Versione> versione(const std::string& percorso);

// Whether anything exists at the path (a dangling link counts).
bool esiste(const std::string& percorso);

// Whether anything exists at the path once symbolic links are followed (a
// dangling link does not count).
bool esisteSeguendoLink(const std::string& percorso);

// Whether the path is a folder (following links).
bool cartella(const std::string& percorso);

}  // namespace File
