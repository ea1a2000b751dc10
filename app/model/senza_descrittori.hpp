// Test support: for its scope, opening any file fails as it does when the
// process has no file descriptor left (EMFILE), while the files themselves
// stay untouched.
#pragma once

#include <sys/resource.h>

class SenzaDescrittori {
public:
    SenzaDescrittori() {
        getrlimit(RLIMIT_NOFILE, &prima_);
        rlimit nessuno = prima_;
        nessuno.rlim_cur = 0;
        setrlimit(RLIMIT_NOFILE, &nessuno);
    }
    ~SenzaDescrittori() { setrlimit(RLIMIT_NOFILE, &prima_); }
    SenzaDescrittori(const SenzaDescrittori&) = delete;
    SenzaDescrittori& operator=(const SenzaDescrittori&) = delete;

private:
    rlimit prima_{};
};
