#include "app/model/sorveglianza.hpp"

#include <linux/magic.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include "core/base/percorsi.hpp"

namespace {

// What may change what a look at a file finds: in every folder on its path,
// the folder's entries and the folder itself moving or going; in the folder
// holding it, also that folder's permissions; on the file, the file itself
// (whichever link it is changed through).
//
// A folder watched for its entries' writes or permissions makes the kernel
// mark every entry it has in memory when the watch is added: tens of
// milliseconds for a folder like /tmp. The folders above are watched without.
constexpr std::uint32_t perCartella = IN_MOVED_FROM | IN_MOVED_TO | IN_CREATE | IN_DELETE |
                                      IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR | IN_DONT_FOLLOW;
constexpr std::uint32_t perCartellaDelFile = perCartella | IN_ATTRIB;
constexpr std::uint32_t perFile =
    IN_MODIFY | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | IN_DONT_FOLLOW;
// Events after which the names below a folder may lead elsewhere.
constexpr std::uint32_t nomiCambiati = IN_MOVED_FROM | IN_MOVED_TO | IN_CREATE | IN_DELETE;
constexpr std::uint32_t cartellaAndata = IN_MOVE_SELF | IN_DELETE_SELF | IN_IGNORED | IN_UNMOUNT;

// File systems whose files change only through this kernel, which then
// tells of every change. On network and user-space file systems another
// machine or process can change a file unseen.
bool locale(const std::string& cartella) {
    struct statfs info;
    if (statfs(cartella.c_str(), &info) != 0) return false;
    switch (static_cast<std::uint32_t>(info.f_type)) {
        case EXT4_SUPER_MAGIC:  // also ext2 and ext3
        case XFS_SUPER_MAGIC:
        case BTRFS_SUPER_MAGIC:
        case TMPFS_MAGIC:
        case F2FS_SUPER_MAGIC:
        case 0x2FC12FC1:  // zfs
        case 0xCA451A4E:  // bcachefs
            return true;
        default:
            return false;
    }
}

// An absolute path without empty, "." or ".." components, nor NUL: one whose
// folders, taken from the root down, are the folders it goes through.
bool semplice(std::string_view percorso) {
    if (!percorso.starts_with('/') || percorso.size() < 2 || percorso.ends_with('/') ||
        percorso.find('\0') != std::string_view::npos ||
        percorso.find("//") != std::string_view::npos)
        return false;
    for (std::size_t inizio = 1; inizio <= percorso.size();) {
        const std::size_t fine = std::min(percorso.find('/', inizio), percorso.size());
        const std::string_view parte = percorso.substr(inizio, fine - inizio);
        if (parte == "." || parte == "..") return false;
        inizio = fine + 1;
    }
    return true;
}

const std::string& chiave(const std::string& voce) { return voce; }
template <class Valore>
const std::string& chiave(const std::pair<const std::string, Valore>& voce) {
    return voce.first;
}

// The keys of `voci` that are `percorso` or lie below it.
template <class Voci>
std::vector<std::string> sotto(const Voci& voci, const std::string& percorso) {
    std::vector<std::string> trovate;
    if (voci.contains(percorso)) trovate.push_back(percorso);
    const std::string prefisso = percorso.ends_with('/') ? percorso : percorso + '/';
    for (auto voce = voci.lower_bound(prefisso);
         voce != voci.end() && chiave(*voce).starts_with(prefisso); ++voce)
        trovate.push_back(chiave(*voce));
    return trovate;
}

}  // namespace

Sorveglianza::Sorveglianza() : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}

Sorveglianza::~Sorveglianza() {
    if (fd_ >= 0) close(fd_);
}

bool Sorveglianza::raccogli() {
    appenaCambiati_.clear();
    if (fd_ < 0) return false;
    bool cambiati = false;
    alignas(inotify_event) char eventi[16 * 1024];
    for (;;) {
        const ssize_t letti = read(fd_, eventi, sizeof eventi);
        if (letti < 0 && errno == EINTR) continue;
        if (letti < 0 && errno == EAGAIN) return cambiati;
        // A read that fails otherwise may have lost events.
        if (letti <= 0) {
            ricomincia();
            return true;
        }
        for (std::size_t i = 0; i < static_cast<std::size_t>(letti);) {
            inotify_event evento;
            std::memcpy(&evento, eventi + i, sizeof evento);
            const std::string nome(evento.len > 0 ? eventi + i + sizeof evento : "");
            i += sizeof evento + evento.len;
            if ((evento.mask & IN_Q_OVERFLOW) != 0) {
                ricomincia();
                return true;
            }
            if (auto file = nomiFile_.find(evento.wd); file != nomiFile_.end()) {
                for (const std::string& percorso : file->second) cambiati |= sospetta(percorso);
                if ((evento.mask & IN_IGNORED) != 0) nomiFile_.erase(file);
                continue;
            }
            auto cartella = nomiCartelle_.find(evento.wd);
            if (cartella == nomiCartelle_.end()) continue;
            for (const std::string& percorso : std::vector<std::string>(cartella->second)) {
                if (!nome.empty()) {
                    const std::string voce = Percorsi::unisci(percorso, nome);
                    cambiati |= sospetta(voce);
                    if ((evento.mask & nomiCambiati) != 0) lasciaCartelle(voce);
                } else {
                    // The folder itself: other permissions, or it moved or went.
                    cambiati |= sospetta(percorso);
                    if ((evento.mask & cartellaAndata) != 0) lasciaCartelle(percorso);
                }
            }
        }
    }
}

bool Sorveglianza::forseCambiato(const std::string& percorso) {
    if (appenaCambiati_.contains(percorso) || esclusi_.contains(percorso)) return true;
    if (tranquilli_.contains(percorso)) return false;
    if (sorveglia(percorso))
        tranquilli_.insert(percorso);
    else
        esclusi_.insert(percorso);
    appenaCambiati_.insert(percorso);
    return true;
}

void Sorveglianza::ricomincia() {
    if (fd_ >= 0) close(fd_);
    fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    cartelle_.clear();
    nomiCartelle_.clear();
    nomiFile_.clear();
    tranquilli_.clear();
    esclusi_.clear();
    appenaCambiati_.clear();
}

bool Sorveglianza::sorveglia(const std::string& percorso) {
    if (fd_ < 0 || !semplice(percorso)) return false;
    // From the root down: a change to a folder's entries between two steps
    // comes as an event of the folder above, watched already.
    const std::size_t ultima = percorso.rfind('/');
    if (cartella("/", ultima == 0) < 0) return false;
    for (std::size_t barra = percorso.find('/', 1); barra != std::string::npos;
         barra = percorso.find('/', barra + 1))
        if (cartella(percorso.substr(0, barra), barra == ultima) < 0) return false;
    struct stat info;
    // A missing file's creation comes as an event of its folder.
    if (lstat(percorso.c_str(), &info) != 0) return errno == ENOENT;
    if (!S_ISREG(info.st_mode)) return false;  // a link's target may change unseen
    const int file = inotify_add_watch(fd_, percorso.c_str(), perFile);
    if (file < 0) return false;
    std::vector<std::string>& nomi = nomiFile_[file];
    if (std::find(nomi.begin(), nomi.end(), percorso) == nomi.end()) nomi.push_back(percorso);
    return true;
}

int Sorveglianza::cartella(const std::string& percorso, bool delFile) {
    if (auto nota = cartelle_.find(percorso); nota != cartelle_.end()) {
        Cartella& vista = nota->second;
        if (vista.guardia < 0 || vista.delFile || !delFile) return vista.guardia;
        // Watched so far as a folder above another file; now its
        // permissions count too.
        if (inotify_add_watch(fd_, percorso.c_str(), perCartellaDelFile) == vista.guardia) {
            vista.delFile = true;
            return vista.guardia;
        }
        // The name leads to another folder by now: what was watched below it
        // goes.
        lasciaCartelle(percorso);
    }
    // A folder that cannot be watched is remembered too, until an event of
    // the folder above tells that its name leads elsewhere.
    int guardia = -1;
    if (locale(percorso))
        guardia =
            inotify_add_watch(fd_, percorso.c_str(), delFile ? perCartellaDelFile : perCartella);
    cartelle_.emplace(percorso, Cartella{guardia, delFile});
    if (guardia >= 0) {
        std::vector<std::string>& nomi = nomiCartelle_[guardia];
        if (std::find(nomi.begin(), nomi.end(), percorso) == nomi.end()) nomi.push_back(percorso);
    }
    return guardia;
}

bool Sorveglianza::sospetta(const std::string& percorso) {
    const std::vector<std::string> tranquilli = sotto(tranquilli_, percorso);
    const std::vector<std::string> esclusi = sotto(esclusi_, percorso);
    for (const std::string& file : tranquilli) tranquilli_.erase(file);
    for (const std::string& file : esclusi) esclusi_.erase(file);
    return !tranquilli.empty() || !esclusi.empty();
}

void Sorveglianza::lasciaCartelle(const std::string& percorso) {
    for (const std::string& cartella : sotto(cartelle_, percorso)) {
        const int guardia = cartelle_.at(cartella).guardia;
        cartelle_.erase(cartella);
        auto nomi = nomiCartelle_.find(guardia);
        if (nomi == nomiCartelle_.end()) continue;
        std::erase(nomi->second, cartella);
        if (!nomi->second.empty()) continue;  // the same folder, mounted at another path too
        nomiCartelle_.erase(nomi);
        inotify_rm_watch(fd_, guardia);
    }
}
