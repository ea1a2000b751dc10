// Whole numbers as people read them in the interface language.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The number with its digits grouped by thousands: "8.001" in Italian,
// "8,001" in English.
std::string numeroRaggruppato(std::int64_t numero);

// A count inside a sentence: `uno` for one ("1 riga"), else the plain digits
// followed by `piu` ("3 righe", "0 righe").
std::string quanti(std::size_t numero, const std::string& uno, const std::string& piu);
