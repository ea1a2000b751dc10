// The desktop services the model uses, with Qt: addresses and files open in
// their default applications, a file is revealed in the file manager over
// D-Bus (org.freedesktop.FileManager1), the clipboard, whether a scheme has
// a handler (the XDG associations), companion tools started from their
// desktop entries, and the Trash. No shell is ever run: programs are started
// with argument lists.
#pragma once

#include "app/model/piattaforma.hpp"

class DesktopQt : public Desktop {
  public:
    // Where nothing can open an address, a file or a folder, `dialoghi`
    // says so in one line that names it.
    explicit DesktopQt(Dialoghi& dialoghi) : dialoghi_(dialoghi) {}

    // Only a well-formed address with a scheme is opened.
    void apriIndirizzo(const std::string& indirizzo) override;
    // A file or a folder, with the application of its type.
    void apriFile(const std::string& percorso) override;
    // Asks the file manager to show the file selected; when no file manager
    // answers, opens the folder that holds it.
    void mostraNelFileManager(const std::string& percorso) override;
    void copia(const std::string& testo) override;
    bool gestisceSchema(const std::string& schema) override;
    // A desktop entry (".desktop") runs its Exec line, parsed into an
    // argument list, in its Path folder; an executable file runs itself;
    // anything else opens with its default application.
    void avviaApplicazione(const std::string& percorso) override;
    std::optional<std::string> cestina(const std::string& percorso) override;

  private:
    // Says that no program opens `cosa`.
    void nessunProgramma(const std::string& cosa);

    Dialoghi& dialoghi_;
};
