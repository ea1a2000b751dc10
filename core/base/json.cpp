#include "core/base/json.hpp"

#include "core/base/testo.hpp"

namespace Json {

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

}  // namespace Json
