// The application's preferences: a small typed store. Lists stay lists (also
// empty or with one element), booleans stay booleans, data stays bytes and
// dates stay dates.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/model/registro.hpp"
#include "core/base/date.hpp"

// Bytes stored as they are (the logs' JSON data).
struct Dati {
    std::string byte;
    bool operator==(const Dati&) const = default;
};

class Preferenze {
public:
    using Valore = std::variant<bool, std::int64_t, std::string, std::vector<std::string>, Dati,
                                Date::Istante>;

    virtual ~Preferenze() = default;

    // The value under `chiave`, of whatever type it was stored with.
    virtual std::optional<Valore> valore(std::string_view chiave) const = 0;
    // Stores a value, replacing any earlier one of any type.
    virtual void imposta(std::string_view chiave, Valore valore) = 0;
    // Removes the key.
    virtual void togli(std::string_view chiave) = 0;
    // Takes what other processes stored since the last read; whether any value
    // changed. A store that only this process uses has nothing to take.
    virtual bool rileggi() { return false; }

    // Logs: lists of records (texts without line feeds) kept apart from the
    // values, that grow at their end until they are replaced whole. Storing
    // a value never copies a log, and a reader takes only the records added
    // since it last read.
    //
    // Adds `voci` at the end of the log `registro` (a name of letters and
    // digits), or, `daCapo`, makes them the whole log. Whether it was stored;
    // when not, the log is as it was, for the caller to try again later.
    virtual bool scriviRegistro(std::string_view registro, const std::vector<std::string>& voci,
                                bool daCapo) = 0;
    // Calls `voce` with each record after `segno`, in order, and moves `segno`
    // past them; other processes' records included. False, reading nothing,
    // when the log was replaced since `segno` was taken: `segno` is then set
    // back to the start, for the reader to start again.
    virtual bool leggiRegistro(std::string_view registro, Registro::Segno& segno,
                               const std::function<void(std::string_view)>& voce) const = 0;

    // Typed reads: nothing when the key is missing or holds another type.
    std::optional<std::vector<std::string>> lista(std::string_view chiave) const;
    std::optional<bool> booleano(std::string_view chiave) const;
    std::optional<std::string> testo(std::string_view chiave) const;
    std::optional<std::int64_t> intero(std::string_view chiave) const;
    std::optional<Dati> dati(std::string_view chiave) const;
    std::optional<Date::Istante> data(std::string_view chiave) const;

    // Dates as the preferences and their logs store them: seconds since
    // 2001-01-01 00:00:00 UTC.
    static double secondiDal2001(Date::Istante istante);
    static Date::Istante dalSecondi2001(double secondi);
};

// Preferences kept in memory only: tests and the showcase.
class PreferenzeMemoria : public Preferenze {
public:
    std::optional<Valore> valore(std::string_view chiave) const override;
    void imposta(std::string_view chiave, Valore valore) override;
    void togli(std::string_view chiave) override;
    bool scriviRegistro(std::string_view registro, const std::vector<std::string>& voci,
                        bool daCapo) override;
    bool leggiRegistro(std::string_view registro, Registro::Segno& segno,
                       const std::function<void(std::string_view)>& voce) const override;

protected:
    std::map<std::string, Valore, std::less<>> valori_;

private:
    // A log and the number that tells it from the logs it replaced.
    struct RegistroInMemoria {
        std::uint64_t numero = 0;
        std::vector<std::string> voci;
    };
    std::map<std::string, RegistroInMemoria, std::less<>> registri_;
    std::uint64_t registriFatti_ = 0;
};

// Preferences in a JSON file ($XDG_CONFIG_HOME/Brevano/preferenze.json by
// default), shared by the application's processes: the command-line link
// mode writes while the tray application runs. Every change re-reads the
// file under an advisory lock beside it, applies only this process's changes
// not yet written, and replaces the file atomically with mode 0600. Nothing
// is written without the lock: a change waits for it a bounded time, about a
// second (another process may hold it for as long as it likes, stopped with
// Ctrl-Z for one), then stays in memory like a change that could not be written,
// and goes with the next write, the next rileggi() or at the store's end.
// rileggi() also takes the others' changes. The file's bytes tell whether it
// is the one this process last read or wrote: then it is not decoded again
// (its identity and times cannot tell: they repeat). A file that does not parse is set aside beside it,
// never overwritten. Each log is a file of its own beside it (Registro),
// "<name>.log", under a lock of its own.
class PreferenzeFile : public Preferenze {
public:
    using Valori = std::map<std::string, Valore, std::less<>>;

    // A change waits for the lock at most `attesa`.
    explicit PreferenzeFile(std::string percorso = percorsoPredefinito(),
                            std::chrono::milliseconds attesa = std::chrono::seconds(1));
    // Writes the changes still in memory, waiting for the lock a few
    // seconds at most.
    ~PreferenzeFile() override;
    PreferenzeFile(const PreferenzeFile&) = delete;
    PreferenzeFile& operator=(const PreferenzeFile&) = delete;

    std::optional<Valore> valore(std::string_view chiave) const override;
    void imposta(std::string_view chiave, Valore valore) override;
    void togli(std::string_view chiave) override;
    bool rileggi() override;
    // A log's write waits for its lock like a change, and not at all after
    // a write that did not go.
    bool scriviRegistro(std::string_view registro, const std::vector<std::string>& voci,
                        bool daCapo) override;
    bool leggiRegistro(std::string_view registro, Registro::Segno& segno,
                       const std::function<void(std::string_view)>& voce) const override;

    const std::string& percorso() const { return percorso_; }
    // The file of the log `registro`.
    std::string percorsoRegistro(std::string_view registro) const;

    // $XDG_CONFIG_HOME/Brevano/preferenze.json, else ~/.config/Brevano/...
    static std::string percorsoPredefinito();

    // The values of a preference file, read without ever changing it (an
    // unusable file stays where it is); nothing when it is missing or
    // cannot be decoded.
    static std::optional<PreferenzeMemoria> leggi(const std::string& percorso);

private:
    // Records one change of this process and writes it.
    void cambia(std::string_view chiave, std::optional<Valore> valore);
    // Writes the changes not yet written onto what the file holds now,
    // waiting for the lock at most `attesa`.
    void scrivi(std::chrono::milliseconds attesa);
    // The values as this process sees them: the file's with its own changes.
    Valori conCambiati() const;
    // Reads the file into letti_, unless it holds the bytes last read or
    // written. With `accantonando` (under the lock) a file that cannot be
    // read back is set aside; false when it stays there, and letti_ keeps
    // the values last read.
    bool carica(bool accantonando);
    // Moves an unusable file aside, beside it; false when it could not.
    bool accantona() const;

    std::string percorso_;
    std::chrono::milliseconds attesa_;
    Valori letti_;  // the file's values as last read or written
    // This process's changes not in the file yet; nothing for a removal.
    std::map<std::string, std::optional<Valore>, std::less<>> cambiati_;
    // The file's bytes as last read or written, which letti_ holds decoded;
    // nothing when it was missing or could not be read back.
    std::optional<std::string> testo_;
    bool registroInRitardo_ = false;  // a log's last write did not go
};
