# Run by CPack on the staged files before it builds the Debian package: the documentation
# Debian asks of every package (copyright, a compressed changelog), a compressed manual page,
# and the note on the libraries linked in on purpose.
set(source "${CMAKE_CURRENT_LIST_DIR}")
set(usr "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
set(doc "${usr}/share/doc/zebsh")
execute_process(COMMAND gzip -9nf "${usr}/share/man/man1/zebsh.1" COMMAND_ERROR_IS_FATAL ANY)
file(MAKE_DIRECTORY "${doc}" "${usr}/share/lintian/overrides")
file(COPY_FILE "${source}/copyright" "${doc}/copyright")
file(COPY_FILE "${source}/changelog" "${doc}/changelog")
execute_process(COMMAND gzip -9nf "${doc}/changelog" COMMAND_ERROR_IS_FATAL ANY)
file(COPY_FILE "${source}/lintian-overrides" "${usr}/share/lintian/overrides/zebsh")
