// Whole numbers as people read them in the interface language.
#pragma once

#include <cstdint>
#include <string>

// The number with its digits grouped by thousands: "8.001" in Italian,
// "8,001" in English.
std::string numeroRaggruppato(std::int64_t numero);
