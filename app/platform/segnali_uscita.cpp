/*
 * Carries a signal from the handler to the event loop: gestisci() writes a byte, the notifier
 * wakes leggi(), and leggi() emits richiesta().
 */
#include "app/platform/segnali_uscita.hpp"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <QSocketNotifier>

#include <iterator>

namespace {

constexpr int segnali[] = {SIGTERM, SIGHUP, SIGINT};

// The pipe's end the handler writes to: a handler reaches no object.
int scrittura = -1;

void gestisci(int segnale) {
    // write() may change errno under the code the signal interrupted, so it is put back.
    const int errnoPrima = errno;
    const unsigned char numero = static_cast<unsigned char>(segnale);
    // A full pipe already holds a request to quit.
    if (write(scrittura, &numero, 1) < 0) {
    }
    errno = errnoPrima;
}

}  // namespace

SegnaliUscita::SegnaliUscita(QObject* genitore) : QObject(genitore) {
    static_assert(std::size(segnali) == 3, "one earlier handler kept for each");
    if (pipe2(tubo_, O_CLOEXEC | O_NONBLOCK) != 0) {
        tubo_[0] = tubo_[1] = -1;
        return;
    }
    // Set before the handlers are installed, since a signal may come right after.
    scrittura = tubo_[1];
    notifica_ = new QSocketNotifier(tubo_[0], QSocketNotifier::Read, this);
    connect(notifica_, &QSocketNotifier::activated, this, &SegnaliUscita::leggi);
    struct sigaction azione {};
    azione.sa_handler = gestisci;
    sigemptyset(&azione.sa_mask);
    azione.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < std::size(segnali); ++i) sigaction(segnali[i], &azione, &prima_[i]);
}

SegnaliUscita::~SegnaliUscita() {
    if (tubo_[0] < 0) return;
    // The handlers go first, so that none writes to a closed pipe.
    for (std::size_t i = 0; i < std::size(segnali); ++i) sigaction(segnali[i], &prima_[i], nullptr);
    scrittura = -1;
    delete notifica_;
    close(tubo_[0]);
    close(tubo_[1]);
}

void SegnaliUscita::leggi() {
    // The pipe does not block: read() returns -1 once it is empty. Signals read together give one
    // richiesta().
    char numeri[16];
    while (read(tubo_[0], numeri, sizeof numeri) > 0) emit richiesta();
}
