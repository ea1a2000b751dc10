// The state of the welcome procedure: the step shown, the agents the user
// wants connected and the message of the last connection attempt. The
// application keeps one for the whole process; the showcase builds its own.
#pragma once

#include <QObject>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

class Progetti;

class Procedura : public QObject {
    Q_OBJECT

  public:
    // The steps, in order.
    enum Passo : std::int64_t { benvenuto = 0, agenti = 1, progetti = 2, prova = 3, fatto = 4 };

    // Starts at step 0 with the choices of ricomincia().
    explicit Procedura(Progetti& progetti, QObject* genitore = nullptr);

    std::int64_t passo() const { return passo_; }
    const std::map<std::string, bool>& scelte() const { return scelte_; }
    const std::optional<std::string>& messaggio() const { return messaggio_; }

    void impostaPasso(std::int64_t passo);
    void impostaScelte(std::map<std::string, bool> scelte);
    // The choice of one agent; off when it has none.
    bool scelta(const std::string& agente) const;
    void impostaScelta(const std::string& agente, bool acceso);
    void impostaMessaggio(std::optional<std::string> messaggio);

    // Back to step 0 without a message; every agent offered starts on when
    // it is installed, off otherwise.
    void ricomincia();

    // Links and unlinks the installed agents offered whose choice differs
    // from their link, one after the other. The model's error is cleared
    // first; the message becomes the last failure's, or nothing.
    void applicaScelte();

    // The buttons of the welcome window: Back, Next, and Connect (which moves
    // on to the projects only when every link change worked).
    void indietro();
    void avanti();
    void collega();

  signals:
    // Any field changed.
    void cambiata();

  private:
    Progetti& progetti_;
    std::int64_t passo_ = benvenuto;
    std::map<std::string, bool> scelte_;
    std::optional<std::string> messaggio_;
};
