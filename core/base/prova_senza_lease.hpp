// Test support: a root process without the capability to take a lease on
// any file, for a scope. Then, as for any other user, the system cannot tell
// whether a process holds open for writing a file that another user owns.
#pragma once

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace Prova {

class SenzaLease {
  public:
    SenzaLease() { tolta_ = imposta(false); }
    ~SenzaLease() {
        if (tolta_) imposta(true);
    }
    SenzaLease(const SenzaLease&) = delete;
    SenzaLease& operator=(const SenzaLease&) = delete;

    // Whether the capability was taken away.
    bool tolta() const { return tolta_; }

  private:
    // Sets CAP_LEASE in the effective set; whether it did.
    static bool imposta(bool presente) {
        __user_cap_header_struct testa{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct dati[2]{};
        if (syscall(SYS_capget, &testa, dati) != 0) return false;
        if (presente)
            dati[0].effective |= 1u << CAP_LEASE;
        else
            dati[0].effective &= ~(1u << CAP_LEASE);
        return syscall(SYS_capset, &testa, dati) == 0;
    }

    bool tolta_ = false;
};

}  // namespace Prova
