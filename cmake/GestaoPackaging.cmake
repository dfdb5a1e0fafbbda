# Debian packages: gestao-appserver (the application server with its systemd unit) and gestao
# (the desktop application: host program, host library, modules, report layouts, translations).
#   cmake --build build && (cd build && cpack)
# The install rules here name the package each file belongs to; `cmake --install` lays out the
# same tree under one prefix.

set(GESTAO_SYSTEMD_UNIT_DIR "lib/systemd/system" CACHE STRING "Where the server's systemd unit goes (relative to the prefix)")

if(TARGET gestao-appserver)
  install(TARGETS gestao-appserver RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}" COMPONENT server)
endif()
install(FILES packaging/gestao-appserver.service DESTINATION "${GESTAO_SYSTEMD_UNIT_DIR}" COMPONENT server)
install(FILES packaging/gestao-appserver.default
        DESTINATION "${CMAKE_INSTALL_DOCDIR}/../gestao-appserver" COMPONENT server)

install(TARGETS gestao_host LIBRARY DESTINATION "${CMAKE_INSTALL_LIBDIR}" COMPONENT desktop NAMELINK_SKIP)
install(DIRECTORY reports/ DESTINATION "${GESTAO_REPORTS_SUBDIR}" COMPONENT desktop)
if(EXISTS "${CMAKE_BINARY_DIR}/${GESTAO_TRANSLATIONS_SUBDIR}")
  install(DIRECTORY "${CMAKE_BINARY_DIR}/${GESTAO_TRANSLATIONS_SUBDIR}/"
          DESTINATION "${GESTAO_TRANSLATIONS_SUBDIR}" COMPONENT desktop)
endif()
install(FILES packaging/gestao.desktop DESTINATION "${CMAKE_INSTALL_DATADIR}/applications" COMPONENT desktop)

set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "gestao")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR "Gestão")
set(CPACK_PACKAGE_CONTACT "Equipe Gestão <gestao@example.org>")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
# Each package's own description carries its summary line.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${CMAKE_PROJECT_NAME} built using CMake")
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL server desktop)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "misc")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_SERVER_PACKAGE_NAME "gestao-appserver")
set(CPACK_DEBIAN_SERVER_DESCRIPTION "Servidor de aplicação do Lançamento de Despesas
Serve as estações de trabalho (módulo rdmLancDesp) a partir de um banco SQLite
ou PostgreSQL; vários servidores podem atender um mesmo banco PostgreSQL.
Inclui a unidade systemd gestao-appserver.service.")
set(CPACK_DEBIAN_SERVER_PACKAGE_DEPENDS "libqt6sql6-sqlite, libqt6sql6-psql")
set(CPACK_DEBIAN_SERVER_PACKAGE_CONTROL_EXTRA
  "${CMAKE_SOURCE_DIR}/packaging/debian-server/postinst"
  "${CMAKE_SOURCE_DIR}/packaging/debian-server/prerm"
  "${CMAKE_SOURCE_DIR}/packaging/debian-server/postrm")

set(CPACK_DEBIAN_DESKTOP_PACKAGE_NAME "gestao")
set(CPACK_DEBIAN_DESKTOP_DESCRIPTION "Aplicação de gestão: Lançamento de Despesas
Janela principal com os módulos: lançamento de despesas das filiais,
contabilização (ZLD10200) e o Livro Caixa da filial.")
set(CPACK_DEBIAN_DESKTOP_PACKAGE_DEPENDS "libqt6sql6-sqlite, libqt6sql6-psql, fonts-dejavu-core")
set(CPACK_DEBIAN_DESKTOP_PACKAGE_RECOMMENDS "gestao-appserver")

include(CPack)
