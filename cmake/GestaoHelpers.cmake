# gestao_add_test(NAME <name> SOURCES <files...> [LIBS <targets...>] [GUI] [TIMEOUT <s>])
# One Qt Test executable registered with CTest. GUI tests run offscreen. Every test knows where
# the built programs are (GESTAO_BIN_DIR), so tests that need the server start the real one.
function(gestao_add_test)
  cmake_parse_arguments(T "GUI" "NAME;TIMEOUT" "SOURCES;LIBS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE Qt6::Test ${T_LIBS})
  target_compile_definitions(${T_NAME} PRIVATE
    GESTAO_BIN_DIR="${CMAKE_BINARY_DIR}/${CMAKE_INSTALL_BINDIR}"
    GESTAO_MODULES_DIR="${CMAKE_BINARY_DIR}/${GESTAO_MODULES_SUBDIR}"
    GESTAO_REPORTS_DIR="${CMAKE_BINARY_DIR}/${GESTAO_REPORTS_SUBDIR}"
    GESTAO_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    GESTAO_VERSION="${PROJECT_VERSION}")
  set_target_properties(${T_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tests")
  add_test(NAME ${T_NAME} COMMAND ${T_NAME})
  # The user's data folder (own report layouts) is the test tree's, never the real one.
  set(env "XDG_RUNTIME_DIR=${CMAKE_BINARY_DIR}/tests/xdg" "XDG_DATA_HOME=${CMAKE_BINARY_DIR}/tests/data-home"
      "LANG=C.UTF-8" "TZ=America/Sao_Paulo")
  if(T_GUI)
    list(APPEND env "QT_QPA_PLATFORM=offscreen")
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set_tests_properties(${T_NAME} PROPERTIES ENVIRONMENT "${env}" TIMEOUT ${T_TIMEOUT})
  file(MAKE_DIRECTORY "${CMAKE_BINARY_DIR}/tests/xdg")
  file(CHMOD "${CMAKE_BINARY_DIR}/tests/xdg" DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
endfunction()

# Adds every sub-folder of the current folder that has a CMakeLists.txt, so each room can be
# added without touching its neighbours' files.
function(gestao_add_subdirectories)
  file(GLOB children RELATIVE "${CMAKE_CURRENT_SOURCE_DIR}" CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt")
  list(SORT children)
  foreach(child IN LISTS children)
    get_filename_component(dir "${child}" DIRECTORY)
    add_subdirectory("${dir}")
  endforeach()
endfunction()
