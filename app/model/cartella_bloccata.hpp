// Test support: a folder that refuses new files and renames for a scope.
#pragma once

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <utility>

// Makes a folder refuse new files and renames for its scope: read-only
// permissions, or for root (whom permissions do not stop) the immutable
// attribute. bloccata() tells whether it worked.
class CartellaBloccata {
public:
    explicit CartellaBloccata(std::string percorso) : percorso_(std::move(percorso)) {
        if (geteuid() != 0)
            chmod(percorso_.c_str(), 0500);
        else
            immutabile(true);
        std::string prova = percorso_ + "/.prova-blocco";
        if (int fd = open(prova.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600); fd >= 0) {
            close(fd);
            unlink(prova.c_str());
        } else {
            bloccata_ = true;
        }
    }
    ~CartellaBloccata() {
        if (geteuid() != 0)
            chmod(percorso_.c_str(), 0700);
        else
            immutabile(false);
    }
    CartellaBloccata(const CartellaBloccata&) = delete;
    CartellaBloccata& operator=(const CartellaBloccata&) = delete;

    bool bloccata() const { return bloccata_; }

private:
    void immutabile(bool si) {
        int fd = open(percorso_.c_str(), O_RDONLY | O_DIRECTORY);
        if (fd < 0) return;
        int attributi = 0;
        if (ioctl(fd, FS_IOC_GETFLAGS, &attributi) == 0) {
            attributi = si ? attributi | FS_IMMUTABLE_FL : attributi & ~FS_IMMUTABLE_FL;
            ioctl(fd, FS_IOC_SETFLAGS, &attributi);
        }
        close(fd);
    }

    std::string percorso_;
    bool bloccata_ = false;
};
