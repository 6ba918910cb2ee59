# The Debian package (scripts/package runs cpack): what `cmake --install` puts under /usr, with
# dependencies from the shared libraries the programs actually link (dpkg-shlibdeps).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME morvak-anexo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "TRELVANO, C.A.")
set(CPACK_PACKAGE_CONTACT ${MORVAK_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "relación de retenciones de ISLR en XML para el SENIAT")
# The synopsis comes from the summary; CPack indents these lines and marks the empty one.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Morvak Anexo guarda la lista de empresas del usuario (código, nombre
y RIF), recibe las filas de retenciones copiadas de una hoja de cálculo,
las revisa según las reglas del SENIAT y genera el archivo XML mensual
«Relación Retenciones ISLR» que el agente de retención entrega al SENIAT.

Incluye el programa con ventanas, Morvak_Anexo, y morvak-retenciones para
generar las relaciones de muchas empresas desde la línea de órdenes.")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_SET_DESTDIR OFF)
include(CPack)
