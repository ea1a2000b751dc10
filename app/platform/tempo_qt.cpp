/*
 * Reads the system clock and runs delayed work through Qt timers, chaining them for long delays.
 */
#include "app/platform/tempo_qt.hpp"

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <limits>

Date::Istante OrologioSistema::adesso() const {
    return std::chrono::system_clock::now();
}

void PianificatoreQt::dopo(std::chrono::milliseconds ritardo, std::function<void()> azione,
                           std::weak_ptr<const void> proprietario) {
    // A timer's interval is an int of milliseconds.
    constexpr std::chrono::milliseconds passoMassimo(std::numeric_limits<int>::max());
    // A negative delay becomes 0. Thirty days are 2592000000 ms: the first step takes 2147483647
    // and leaves 444516353 for the next.
    const std::chrono::milliseconds passo =
        std::clamp(ritardo, std::chrono::milliseconds(0), passoMassimo);
    QTimer::singleShot(passo, QCoreApplication::instance(),
                       [this, resto = ritardo - passo, azione = std::move(azione),
                        proprietario = std::move(proprietario)]() mutable {
                           // Checked at each step. An empty weak_ptr counts as expired too, so
                           // work given without an owner never runs.
                           if (proprietario.expired()) return;
                           if (resto > std::chrono::milliseconds(0))
                               dopo(resto, std::move(azione), std::move(proprietario));
                           else
                               azione();
                       });
}
