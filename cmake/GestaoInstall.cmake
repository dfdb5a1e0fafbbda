# What an installation holds besides the programs, libraries, modules and report layouts:
#   server:  the systemd unit and its settings file (/etc/default/gestao-appserver)
#   desktop: the menu entry, the icon in the hicolor theme (SVG and PNG sizes)
#   both:    the manual pages, made at build time from the programs' own --help
# `cmake --install` lays out the tree under one prefix; packaging/debian splits it in two packages.

set(GESTAO_SYSTEMD_UNIT_DIR "lib/systemd/system" CACHE STRING
    "Where the server's systemd unit goes (relative to the prefix, or absolute)")
set(GESTAO_DEFAULTS_DIR "${CMAKE_INSTALL_SYSCONFDIR}/default" CACHE STRING
    "Where the settings file the unit reads goes (relative to the prefix, or absolute)")

install(FILES packaging/gestao-appserver.service DESTINATION "${GESTAO_SYSTEMD_UNIT_DIR}" COMPONENT server)
install(FILES packaging/gestao-appserver.default DESTINATION "${GESTAO_DEFAULTS_DIR}"
        RENAME gestao-appserver COMPONENT server)

if(EXISTS "${CMAKE_BINARY_DIR}/${GESTAO_TRANSLATIONS_SUBDIR}")
  install(DIRECTORY "${CMAKE_BINARY_DIR}/${GESTAO_TRANSLATIONS_SUBDIR}/"
          DESTINATION "${GESTAO_TRANSLATIONS_SUBDIR}" COMPONENT desktop)
endif()
install(FILES packaging/gestao.desktop DESTINATION "${CMAKE_INSTALL_DATADIR}/applications" COMPONENT desktop)

# Icon: the SVG as drawn, and PNG renderings of it for the sizes menus ask for.
set(icon_svg "${CMAKE_SOURCE_DIR}/packaging/icons/gestao.svg")
set(icon_theme "${CMAKE_BINARY_DIR}/${CMAKE_INSTALL_DATADIR}/icons/hicolor")
configure_file("${icon_svg}" "${icon_theme}/scalable/apps/gestao.svg" COPYONLY)
find_program(RSVG_CONVERT rsvg-convert)
set(icon_pngs "")
if(RSVG_CONVERT)
  foreach(size 16 22 24 32 48 64 128 256)
    set(png "${icon_theme}/${size}x${size}/apps/gestao.png")
    add_custom_command(OUTPUT "${png}"
      COMMAND "${CMAKE_COMMAND}" -E make_directory "${icon_theme}/${size}x${size}/apps"
      COMMAND "${RSVG_CONVERT}" -w ${size} -h ${size} -o "${png}" "${icon_svg}"
      DEPENDS "${icon_svg}" VERBATIM)
    list(APPEND icon_pngs "${png}")
  endforeach()
else()
  message(STATUS "rsvg-convert not found: only the SVG icon is installed")
endif()
add_custom_target(gestao_icons ALL DEPENDS ${icon_pngs})
install(DIRECTORY "${icon_theme}" DESTINATION "${CMAKE_INSTALL_DATADIR}/icons" COMPONENT desktop)

# Manual pages, from the programs' --help (cmake/HelpToMan.cmake).
set(man_dir "${CMAKE_BINARY_DIR}/${CMAKE_INSTALL_MANDIR}/man1")
function(gestao_manual_page target summary seealso)
  set(page "${man_dir}/${target}.1")
  add_custom_command(OUTPUT "${page}"
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${man_dir}"
    COMMAND "${CMAKE_COMMAND}" "-DPROGRAM=$<TARGET_FILE:${target}>" "-DNAME=${target}" "-DSUMMARY=${summary}"
            "-DSEEALSO=${seealso}" "-DVERSION=${PROJECT_VERSION}" "-DOUTPUT=${page}" -P "${CMAKE_SOURCE_DIR}/cmake/HelpToMan.cmake"
    DEPENDS ${target} "${CMAKE_SOURCE_DIR}/cmake/HelpToMan.cmake" VERBATIM)
  add_custom_target(${target}_manpage ALL DEPENDS "${page}")
  install(FILES "${page}" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1" COMPONENT ${ARGN})
endfunction()
gestao_manual_page(gestao "aplicação de gestão: lançamento de despesas das filiais e livro caixa"
                   "gestao-appserver(1)" desktop)
gestao_manual_page(gestao-appserver "servidor de aplicação do Lançamento de Despesas"
                   "gestao(1), systemctl(1), journalctl(1)" server)
# The administration of the operators, run on the server machine: packaged with the server.
if(TARGET gestao-admin)
  gestao_manual_page(gestao-admin "operadores do servidor de aplicação: cadastro, senhas, filiais e direitos"
                     "gestao-appserver(1)" server)
endif()
