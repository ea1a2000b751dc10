#include "app/windows/testi_ricerca.hpp"

#include "core/notebook/lingua.hpp"

namespace TestiRicerca {

std::string voce() { return L("Cerca nei quaderni…", "Search notebooks…"); }

}  // namespace TestiRicerca
