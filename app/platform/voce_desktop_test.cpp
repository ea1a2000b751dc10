/*
 * Checks how the arguments of a command become the Exec text of a desktop entry and come back from
 * it, how the keys of an entry are read, and whether a URL scheme has an installed application.
 * The first three tests work on strings alone, two of them from tables of cases. The last one
 * writes entries and association lists into a temporary folder and asks the same question after
 * each step, so its steps depend on the files left by the earlier ones.
 */
#include "app/platform/voce_desktop.hpp"

#include <gtest/gtest.h>

#include "core/base/prova.hpp"

namespace {

using Argomenti = std::vector<std::string>;

TEST(VoceDesktop, ExecQuotaQuelCheServeETornaUguale) {
    struct Caso {
        Argomenti argomenti;
        std::string scritto;  // as it stands in the file
    };
    // Two layers of escaping add up: the quotes of Exec put one backslash before a special
    // character, and the file's own string format doubles it. So a"b is written with two
    // backslashes before the quote, and a single backslash becomes four. A percent sign is doubled
    // without needing quotes, and an empty argument is written as a pair of quotes so that it is
    // not lost.
    const std::vector<Caso> casi = {
        {{"/usr/bin/brevano"}, "/usr/bin/brevano"},
        {{"/opt/le mie app/brevano"}, "\"/opt/le mie app/brevano\""},
        {{"/opt/a\"b/brevano"}, "\"/opt/a\\\\\"b/brevano\""},
        {{"/opt/a$b/brevano"}, "\"/opt/a\\\\$b/brevano\""},
        {{"/opt/a`b/brevano"}, "\"/opt/a\\\\`b/brevano\""},
        {{"/opt/a\\b/brevano"}, "\"/opt/a\\\\\\\\b/brevano\""},
        {{"/opt/100%/brevano"}, "/opt/100%%/brevano"},
        {{"/opt/a'b/brevano", "--x", ""}, "\"/opt/a'b/brevano\" --x \"\""},
        {{"/opt/riga\na capo"}, "\"/opt/riga\\na capo\""},
    };
    for (const Caso& caso : casi) {
        SCOPED_TRACE(caso.scritto);
        const std::string scritto = VoceDesktop::exec(caso.argomenti);
        EXPECT_EQ(scritto, caso.scritto);
        // The value is read back through a whole entry because chiavi undoes the file's layer of
        // backslashes and argomenti the one of the quotes.
        const auto chiavi = VoceDesktop::chiavi("[Desktop Entry]\nExec=" + scritto + "\n");
        EXPECT_EQ(VoceDesktop::argomenti(chiavi.at("Exec")), caso.argomenti);
    }
}

TEST(VoceDesktop, ArgomentiDiExec) {
    struct Caso {
        std::string exec;
        std::optional<Argomenti> atteso;
    };
    // %c, %i and %k take the name, icon and path passed below, and %i becomes two arguments. A
    // quoted piece that touches plain text joins it, so "a b"c is one argument. $HOME and ;rm stay
    // as written, since no shell reads them. An open quote, an unknown or cut code, and a line
    // that leaves no program give no list at all.
    const std::vector<Caso> casi = {
        {"app %U", Argomenti{"app"}},
        {"app --nome=%c %i %k",
         Argomenti{"app", "--nome=Pannoro", "--icon", "pannoro", "/v.desktop"}},
        {"app 100%% \"50%%\"", Argomenti{"app", "100%", "50%"}},
        {"  app   \"a b\"c  d ", Argomenti{"app", "a bc", "d"}},
        {"app \"$HOME\" ;rm", Argomenti{"app", "$HOME", ";rm"}},
        {"\"non chiusa", std::nullopt},
        {"app %z", std::nullopt},
        {"app %", std::nullopt},
        {"", std::nullopt},
        {"%f", std::nullopt},
    };
    for (const Caso& caso : casi) {
        SCOPED_TRACE(caso.exec);
        EXPECT_EQ(VoceDesktop::argomenti(caso.exec, "Pannoro", "pannoro", "/v.desktop"),
                  caso.atteso);
    }
    // Without an icon %i leaves nothing behind, not even --icon.
    EXPECT_EQ(VoceDesktop::argomenti("app %i"), Argomenti{"app"});
}

TEST(VoceDesktop, ChiaviSoloDelGruppoGiusto) {
    // Hidden stands in a comment, in another group and twice in the right one, where the first
    // value, false, wins.
    const auto chiavi = VoceDesktop::chiavi(
        "# Hidden=true\n[Altro]\nHidden=true\n[Desktop Entry]\r\nName = Brevano\r\n"
        "Comment=a\\sb\nHidden=false\nHidden=true\nX-Sì=1\n[Desktop Action x]\nExec=no\n");
    EXPECT_EQ(chiavi.at("Name"), "Brevano");
    EXPECT_EQ(chiavi.at("Comment"), "a b");
    EXPECT_EQ(VoceDesktop::booleano(chiavi, "Hidden"), false);
    EXPECT_EQ(VoceDesktop::booleano(chiavi, "X-Sì"), true);
    EXPECT_EQ(VoceDesktop::booleano(chiavi, "Name"), std::nullopt);
    EXPECT_FALSE(chiavi.contains("Exec"));
}

TEST(VoceDesktop, SchemaGestitoDaUnApplicazione) {
    const Prova::Cartella cartella;
    const std::string applicazioni = cartella / "applicazioni";
    const std::string configurazione = cartella / "config";
    auto gestito = [&] {
        return VoceDesktop::gestisceSchema("pannoro", {applicazioni}, {configurazione});
    };
    EXPECT_FALSE(gestito());

    const std::string pannoro =
        "[Desktop Entry]\nType=Application\nExec=pannoro %u\nNoDisplay=true\n";
    // The subfolder becomes part of the entry's id, tessaro-pannoro.desktop, which the removal
    // below uses. The scheme is found although its case differs, and NoDisplay does not rule the
    // entry out.
    Prova::scrivi(applicazioni + "/tessaro/pannoro.desktop",
                  pannoro + "MimeType=text/plain;x-scheme-handler/Pannoro;\n");
    EXPECT_TRUE(gestito());
    EXPECT_FALSE(VoceDesktop::gestisceSchema("pann", {applicazioni}, {configurazione}));

    // Removed by the user's associations.
    Prova::scrivi(configurazione + "/mimeapps.list",
                  "[Removed Associations]\nx-scheme-handler/pannoro=tessaro-pannoro.desktop;\n");
    EXPECT_FALSE(gestito());

    // Associated by the user with an installed entry that declares nothing;
    // an association with an entry that is not there does not count.
    Prova::scrivi(applicazioni + "/tessaro/pannoro.desktop", pannoro);
    Prova::scrivi(applicazioni + "/altro.desktop",
                  "[Desktop Entry]\nType=Application\nExec=altro\n");
    Prova::scrivi(configurazione + "/mimeapps.list",
                  "[Default Applications]\nx-scheme-handler/pannoro=manca.desktop\n");
    EXPECT_FALSE(gestito());
    // The first entry named is missing and is passed over; altro.desktop is installed and counts.
    Prova::scrivi(applicazioni + "/mimeapps.list",
                  "[Added Associations]\nx-scheme-handler/pannoro=manca.desktop;altro.desktop;\n");
    EXPECT_TRUE(gestito());

    // A hidden entry is no application.
    Prova::scrivi(applicazioni + "/altro.desktop",
                  "[Desktop Entry]\nType=Application\nHidden=true\n");
    EXPECT_FALSE(gestito());
}

}  // namespace
