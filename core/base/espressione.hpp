// Regular expressions through PCRE2 with UTF and Unicode properties, compiled
// once and JIT-compiled where available.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct pcre2_real_code_8;

class Espressione {
public:
    enum Opzioni : unsigned {
        nessuna = 0,
        senzaMaiuscole = 1u << 0,  // caseless
        righe = 1u << 1,           // ^ and $ at line breaks
        puntoTutto = 1u << 2,      // . matches line breaks
    };

    // One match: byte ranges of the whole match and of each group
    // (npos for a group that did not take part).
    struct Trovata {
        std::vector<std::size_t> inizi, fini;
        std::size_t inizio() const { return inizi[0]; }
        std::size_t fine() const { return fini[0]; }
        bool gruppo(std::size_t i) const {
            return i < inizi.size() && inizi[i] != std::string_view::npos;
        }
        std::string_view testo(std::string_view in, std::size_t i = 0) const {
            return gruppo(i) ? in.substr(inizi[i], fini[i] - inizi[i]) : std::string_view();
        }
    };

    // Compiles the pattern; an invalid pattern is a programming error and
    // throws std::invalid_argument.
    explicit Espressione(std::string_view schema, unsigned opzioni = nessuna);
    ~Espressione();
    Espressione(Espressione&&) noexcept;
    Espressione& operator=(Espressione&&) noexcept;

    // The first match at or after byte `da`; invalid UTF-8 never matches.
    // A failure other than no match (a resource limit) throws std::runtime_error.
    std::optional<Trovata> cerca(std::string_view testo, std::size_t da = 0) const;

    // Whether the pattern matches anywhere.
    bool trova(std::string_view testo) const { return cerca(testo).has_value(); }

    // Every non-overlapping match, in order.
    std::vector<Trovata> tutte(std::string_view testo) const;

    // Replaces every match with what `sostituto` returns for it.
    std::string sostituisci(std::string_view testo,
                            const std::function<std::string(const Trovata&)>& sostituto) const;

    // Replaces every match with a fixed text.
    std::string sostituisci(std::string_view testo, std::string_view con) const;

private:
    std::optional<Trovata> cercaDa(std::string_view testo, std::size_t da, bool verifica) const;

    struct Compilata;
    std::unique_ptr<Compilata> compilata_;
};
