# What `cmake --install` puts under the prefix: the program and its two tools in bin, and the
# configuration folder's files in share/nuvrel/config, for the administrator to copy to the
# configuration folder (NUVREL_CONFIG). The demo's own users and passwords stay out: the alias
# named like a demo user goes, the internal account has no password, the company file no company.
include(GNUInstallDirs)

install(TARGETS ngnrepor nvclave nvlocal RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

set(NUVREL_CONFIG_DEMO ${PROJECT_SOURCE_DIR}/config)
set(NUVREL_CONFIG_INSTALADA ${PROJECT_BINARY_DIR}/config-instalada)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${NUVREL_CONFIG_DEMO}/aliases.ini ${NUVREL_CONFIG_DEMO}/interna.ini ${NUVREL_CONFIG_DEMO}/drivers.ini)

file(READ ${NUVREL_CONFIG_DEMO}/aliases.ini aliases)
string(REGEX REPLACE "^; BDE aliases of the demo[^\n]*"
       "; BDE aliases of the suite's database, one section per alias; the README's section \"Installing\n; against the suite's database\" gives every key." aliases "${aliases}")
string(REGEX REPLACE "\n;[^[]*\\[gerente\\][^[]*" "\n" aliases "${aliases}")
string(REPLACE "@PGPORT@" "5432" aliases "${aliases}")
string(REPLACE "@PGDATABASE@" "nuvrel" aliases "${aliases}")
file(WRITE ${NUVREL_CONFIG_INSTALADA}/aliases.ini "${aliases}")

file(READ ${NUVREL_CONFIG_DEMO}/interna.ini interna)
string(REGEX REPLACE "CLAVE=[^\r\n]*" "CLAVE=" interna "${interna}")
file(WRITE ${NUVREL_CONFIG_INSTALADA}/interna.ini "${interna}")

file(READ ${NUVREL_CONFIG_DEMO}/drivers.ini empresas)
string(REGEX MATCH "^[^\r\n]*" encabezado "${empresas}")
file(WRITE ${NUVREL_CONFIG_INSTALADA}/drivers.ini "${encabezado}\n[EMPRESAS]\n")

set(destino ${CMAKE_INSTALL_DATADIR}/nuvrel/config)
install(FILES ${NUVREL_CONFIG_INSTALADA}/aliases.ini ${NUVREL_CONFIG_INSTALADA}/drivers.ini
              ${NUVREL_CONFIG_DEMO}/textos.ini ${NUVREL_CONFIG_DEMO}/help.ini ${NUVREL_CONFIG_DEMO}/ayuda.html
        DESTINATION ${destino})
# Only its owner may read the internal account's file; the program refuses it otherwise.
install(FILES ${NUVREL_CONFIG_INSTALADA}/interna.ini DESTINATION ${destino} PERMISSIONS OWNER_READ OWNER_WRITE)
install(FILES ${NUVREL_CONFIG_DEMO}/local/gn_error.txt DESTINATION ${destino}/local)
# The server side the administrator runs with psql.
install(FILES ${PROJECT_SOURCE_DIR}/db/schema.sql ${PROJECT_SOURCE_DIR}/db/instalar/servidor.sql
              ${PROJECT_SOURCE_DIR}/db/instalar/usuario.sql ${PROJECT_SOURCE_DIR}/db/instalar/verificar.sql
        DESTINATION ${CMAKE_INSTALL_DATADIR}/nuvrel/db)
