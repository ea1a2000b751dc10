#include "core/base/json.hpp"

#include "core/base/testo.hpp"

namespace Json {

namespace {

// A reader of the usual shape of an object of texts; anything else, valid
// or not, is left to leggi(), so that both give one answer.
class Semplice {
  public:
    explicit Semplice(std::string_view testo) : testo_(testo) {}

    // The members, when the text has the usual shape.
    std::optional<std::map<std::string, std::string>> oggetto() {
        std::map<std::string, std::string> membri;
        spazi();
        if (!prendi('{')) return std::nullopt;
        spazi();
        if (!prendi('}')) {
            do {
                spazi();
                std::optional<std::string> chiave = stringa();
                spazi();
                if (!chiave || !prendi(':')) return std::nullopt;
                spazi();
                std::optional<std::string> valore = stringa();
                if (!valore) return std::nullopt;
                // A repeated name keeps its last value, as in leggi().
                membri.insert_or_assign(std::move(*chiave), std::move(*valore));
                spazi();
            } while (prendi(','));
            if (!prendi('}')) return std::nullopt;
        }
        spazi();
        if (i_ != testo_.size()) return std::nullopt;
        return membri;
    }

  private:
    void spazi() {
        while (i_ < testo_.size() && (testo_[i_] == ' ' || testo_[i_] == '\n' ||
                                      testo_[i_] == '\r' || testo_[i_] == '\t'))
            ++i_;
    }

    bool prendi(char c) {
        if (i_ >= testo_.size() || testo_[i_] != c) return false;
        ++i_;
        return true;
    }

    // A string without "\u" escapes or control characters; its bytes are
    // valid UTF-8 already.
    std::optional<std::string> stringa() {
        if (!prendi('"')) return std::nullopt;
        std::string risultato;
        while (i_ < testo_.size()) {
            // The plain run up to the next quote, backslash or control byte.
            std::size_t inizio = i_;
            while (i_ < testo_.size() && testo_[i_] != '"' && testo_[i_] != '\\' &&
                   static_cast<unsigned char>(testo_[i_]) >= 0x20)
                ++i_;
            risultato.append(testo_.substr(inizio, i_ - inizio));
            if (prendi('"')) return risultato;
            if (!prendi('\\') || i_ >= testo_.size()) return std::nullopt;
            switch (testo_[i_++]) {
                case '"':
                    risultato += '"';
                    break;
                case '\\':
                    risultato += '\\';
                    break;
                case '/':
                    risultato += '/';
                    break;
                case 'b':
                    risultato += '\b';
                    break;
                case 'f':
                    risultato += '\f';
                    break;
                case 'n':
                    risultato += '\n';
                    break;
                case 'r':
                    risultato += '\r';
                    break;
                case 't':
                    risultato += '\t';
                    break;
                default:
                    return std::nullopt;
            }
        }
        return std::nullopt;
    }

    std::string_view testo_;
    std::size_t i_ = 0;
};

}  // namespace

std::optional<Valore> leggi(std::string_view testo) {
    if (!Testo::utf8Valido(testo)) return std::nullopt;
    Valore valore = Valore::parse(testo, nullptr, /*allow_exceptions=*/false,
                                  /*ignore_comments=*/false);
    if (valore.is_discarded()) return std::nullopt;
    return valore;
}

std::string scrivi(const Valore& valore, Formato formato) {
    std::string testo;
    try {
        testo = valore.dump(formato.bello ? 2 : -1, ' ', /*ensure_ascii=*/formato.ascii,
                            Valore::error_handler_t::replace);
    } catch (...) {
        // dump only throws on invalid UTF-8, which replace already handles.
        testo = "null";
    }
    if (formato.barreEscape) {
        // In JSON text a "/" can only stand inside a string.
        std::string conEscape;
        conEscape.reserve(testo.size());
        for (char c : testo) {
            if (c == '/') conEscape += '\\';
            conEscape += c;
        }
        testo = std::move(conEscape);
    }
    if (formato.accapoFinale) testo += '\n';
    return testo;
}

std::optional<std::string> testo(const Valore& oggetto, const char* chiave) {
    if (!oggetto.is_object()) return std::nullopt;
    auto membro = oggetto.find(chiave);
    if (membro == oggetto.end() || !membro->is_string()) return std::nullopt;
    return membro->get<std::string>();
}

std::optional<std::map<std::string, std::string>> testi(std::string_view testo) {
    if (!Testo::utf8Valido(testo)) return std::nullopt;
    if (auto membri = Semplice(testo).oggetto()) return membri;
    std::optional<Valore> json = leggi(testo);
    if (!json || !json->is_object()) return std::nullopt;
    std::map<std::string, std::string> membri;
    for (const auto& [chiave, valore] : json->items()) {
        if (!valore.is_string()) return std::nullopt;
        membri.emplace(chiave, valore.get<std::string>());
    }
    return membri;
}

}  // namespace Json
