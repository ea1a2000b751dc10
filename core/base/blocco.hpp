// An exclusive advisory lock for a file that every writer replaces whole: the
// lock lies on "<file>.lock" beside it, since the file itself changes inode
// at every write. Held while the object lives; closing releases it.
#pragma once

#include <string>

class Blocco {
  public:
    // Waits for the lock. When the lock file cannot be opened at all, nothing
    // is held and the caller goes ahead unlocked.
    explicit Blocco(const std::string& file);
    ~Blocco();
    Blocco(const Blocco&) = delete;
    Blocco& operator=(const Blocco&) = delete;

  private:
    int fd_;
};
