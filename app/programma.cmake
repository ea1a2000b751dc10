# The tray application `brevano`: its shell (launch sequence, command-line
# modes, secondary windows, tray label) as a library the tests share, the
# program, its install rule and its tests. Included by app/CMakeLists.txt
# once the libraries it is made of are defined.
include(GNUInstallDirs)

add_library(brevano_applicazione STATIC
  ${CMAKE_CURRENT_SOURCE_DIR}/delegato.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/etichetta_barra.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/modi.cpp)
target_link_libraries(brevano_applicazione PUBLIC brevano_setup brevano_finestre brevano_piattaforma)
target_compile_definitions(brevano_applicazione PRIVATE
  BREVANO_GUIDA_SORGENTE="${CMAKE_CURRENT_SOURCE_DIR}/resources/guida/index.html")

add_executable(brevano ${CMAKE_CURRENT_SOURCE_DIR}/main.cpp)
# The picture modes come from the showcase.
target_link_libraries(brevano PRIVATE brevano_applicazione brevano_vetrina)
# From the build tree the agents are linked to the hook program built beside.
add_dependencies(brevano brevano-hook)
install(TARGETS brevano RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

find_package(Qt6 REQUIRED COMPONENTS Test)
foreach(test_source delegato_test etichetta_barra_test modi_test)
  brevano_test_qt(${CMAKE_CURRENT_SOURCE_DIR}/${test_source}.cpp brevano_applicazione brevano_setup_prova)
endforeach()

# The program run as a process: its modes, the one running copy, and an
# install into a temporary prefix.
brevano_test_qt(${CMAKE_CURRENT_SOURCE_DIR}/brevano_test.cpp Qt6::Core)
target_compile_definitions(app_brevano_test PRIVATE
  BREVANO_PROGRAMMA="$<TARGET_FILE:brevano>"
  BREVANO_HOOK="$<TARGET_FILE:brevano-hook>"
  BREVANO_CMAKE="${CMAKE_COMMAND}"
  BREVANO_BUILD="${PROJECT_BINARY_DIR}")
add_dependencies(app_brevano_test brevano brevano-hook)
# A normal launch takes its one lock under the account's home, which no test
# environment moves: the tests that launch the program never run at once.
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/app_brevano_test_blocco.cmake
  "foreach(prova IN LISTS app_brevano_test_TESTS)\n"
  "  set_tests_properties(\"\${prova}\" PROPERTIES RESOURCE_LOCK brevano_blocco)\n"
  "endforeach()\n")
set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES
  ${CMAKE_CURRENT_BINARY_DIR}/app_brevano_test_blocco.cmake)
