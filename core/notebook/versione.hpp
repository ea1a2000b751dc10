/*
 * Holds the version text as one compile-time constant shared by its includers.
 */
#pragma once

namespace Versione {
inline constexpr const char* numero = "0.9.19";
}
