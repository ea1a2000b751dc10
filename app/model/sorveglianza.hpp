// Which notebook files may have changed since the refresh last looked at
// them, as the kernel tells it (inotify), so that a refresh looks only at
// those instead of at every notebook.
//
// A file is vouched for only while its folder, every folder above it and the
// file itself are watched on a local file system with no symbolic link on the
// way: then any write, truncation, change of times or permissions, creation,
// deletion or renaming of the file or of a folder on its path comes as an
// event. Any other file, and a file after an event that may concern it, is
// reported as possibly changed, so the caller looks at it as it would without
// this. What the kernel never tells (a file system mounted over a folder, a
// write through a memory map) the caller finds by looking at every file now
// and then.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

class Sorveglianza {
public:
    // Without inotify (no descriptor left, say) every file is possibly changed.
    Sorveglianza();
    ~Sorveglianza();
    Sorveglianza(const Sorveglianza&) = delete;
    Sorveglianza& operator=(const Sorveglianza&) = delete;

    // Takes in the events queued since the last call. Call it before asking.
    // Whether a file vouched for may have changed since (or every watch was
    // dropped): when not, only the files not vouched for need asking.
    bool raccogli();
    // Whether the file at the absolute path `percorso` may have changed since
    // the call of raccogli() before the one that last answered true for it.
    // True the first time, when the file cannot be watched, and after an
    // event that may concern it; then it starts (again) watching the file, so
    // the caller must look at it after this call. Until the next raccogli()
    // the answer for a path stays the same.
    bool forseCambiato(const std::string& percorso);
    // Drops every watch and starts anew, so that every file is possibly
    // changed: after the caller found a change the kernel did not tell of,
    // no watch can be trusted to lead where its path does.
    void ricomincia();

private:
    // Starts watching a file's path; whether every part of it is watched.
    bool sorveglia(const std::string& percorso);
    // The watch of a folder, added when missing; -1 when it cannot be
    // watched (missing, a link, not a local file system, no watch left).
    // `delFile`: the folder holds a watched file, so its permissions count.
    int cartella(const std::string& percorso, bool delFile);
    // Everything vouched for at `percorso` or below it is possibly changed;
    // whether there was any.
    bool sospetta(const std::string& percorso);
    // Stops watching the folders at `percorso` and below: the names no longer
    // lead to what the watches see.
    void lasciaCartelle(const std::string& percorso);

    int fd_ = -1;
    struct Cartella {
        int guardia = -1;
        bool delFile = false;
    };
    std::map<std::string, Cartella> cartelle_;              // watched folder to its watch
    std::map<int, std::vector<std::string>> nomiCartelle_;  // a folder watch to its paths
    std::map<int, std::vector<std::string>> nomiFile_;      // a file watch to its paths
    std::set<std::string> tranquilli_;  // files vouched for: no event since the last look
    std::set<std::string> esclusi_;     // files that cannot be vouched for, until an event
    std::set<std::string> appenaCambiati_;  // answered true since raccogli()
};
