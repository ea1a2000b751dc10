# Install step: writes brevano.desktop with the installed program's absolute
# path in Exec, quoted by the Desktop Entry rules, and installs it. Each
# install writes its own copy in a folder of its own, so installs from one
# build tree into different prefixes never hand each other their Exec.
# Takes BREVANO_VOCE_MODELLO, BREVANO_VOCE_CARTELLA (where the copies are
# made), BREVANO_VOCE_PROGRAMMA (relative to the prefix, or absolute) and
# BREVANO_VOCE_DESTINAZIONE.

if(IS_ABSOLUTE "${BREVANO_VOCE_PROGRAMMA}")
  set(programma "${BREVANO_VOCE_PROGRAMMA}")
else()
  set(programma "${CMAKE_INSTALL_PREFIX}/${BREVANO_VOCE_PROGRAMMA}")
endif()

# A reserved character puts the argument in double quotes, with " ` $ \
# escaped; "%" is doubled; then the string escapes of the value apply.
set(exec "${programma}")
if(exec MATCHES "[ \t\n\"'><~|&;$*?#()`\\]")
  string(REPLACE "\\" "\\\\" exec "${exec}")
  string(REPLACE "\"" "\\\"" exec "${exec}")
  string(REPLACE "`" "\\`" exec "${exec}")
  string(REPLACE "$" "\\$" exec "${exec}")
  set(exec "\"${exec}\"")
endif()
if(exec MATCHES "%")
  # GLib looks the program up before undoing "%%": a fixed "sh -c" line runs
  # it, the path an argument of its own.
  string(REPLACE "%" "%%" exec "${exec}")
  set(exec "sh -c \"exec \\\"\\$0\\\"\" ${exec}")
endif()
string(REPLACE "\\" "\\\\" exec "${exec}")
string(REPLACE "\n" "\\n" exec "${exec}")
string(REPLACE "\t" "\\t" exec "${exec}")

set(BREVANO_EXEC "${exec}")
string(RANDOM LENGTH 12 unica)
set(copia "${BREVANO_VOCE_CARTELLA}/voce-${unica}")
configure_file("${BREVANO_VOCE_MODELLO}" "${copia}/brevano.desktop" @ONLY)
if(IS_ABSOLUTE "${BREVANO_VOCE_DESTINAZIONE}")
  set(destinazione "${BREVANO_VOCE_DESTINAZIONE}")
else()
  set(destinazione "${CMAKE_INSTALL_PREFIX}/${BREVANO_VOCE_DESTINAZIONE}")
endif()
file(INSTALL "${copia}/brevano.desktop" DESTINATION "${destinazione}")
file(REMOVE_RECURSE "${copia}")
