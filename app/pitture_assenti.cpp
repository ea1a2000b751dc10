// The picture modes of a program built without the showcase: they render
// nothing, and the mode still ends with status 0.
#include "app/modi.hpp"

namespace Modi {

void vetrina(const std::string&) {}
void istantanea(const std::string&) {}

}  // namespace Modi
