// An exclusive advisory lock for a file that every writer replaces whole: the
// lock lies on "<file>.lock" beside it, since the file itself changes inode
// at every write. Held while the object lives; closing releases it.
//
// Locking needs no write permission: a lock file this user may not write
// (left by a run as another user) is locked through a read-only descriptor,
// a folder in its place as it is, and when nothing of that name can be
// opened at all, the file's folder is locked instead. Every process of the
// user makes the same choice, so they still exclude one another.
#pragma once

#include <chrono>
#include <string>

class Blocco {
  public:
    // Waits for the lock as long as it takes.
    explicit Blocco(const std::string& file);
    // Waits for the lock at most `attesa` (zero: one try).
    Blocco(const std::string& file, std::chrono::milliseconds attesa);
    ~Blocco();
    Blocco(const Blocco&) = delete;
    Blocco& operator=(const Blocco&) = delete;

    // Whether the lock is held: not when it did not come in time, nor when
    // neither the lock file nor the folder could be opened.
    bool preso() const { return preso_; }

  private:
    int fd_;
    bool preso_ = false;
};
