# Read by CPack once per generator (CPACK_PROJECT_CONFIG_FILE).

# The installer is the "-setup.exe"; the zip keeps the plain name, and so
# does its one top folder.
if(CPACK_GENERATOR STREQUAL "NSIS")
  set(CPACK_PACKAGE_FILE_NAME "${CPACK_VORLANX_FILE_STEM}-setup")
else()
  set(CPACK_PACKAGE_FILE_NAME "${CPACK_VORLANX_FILE_STEM}")
endif()

# Stripping a Windows program writes the time into its header unless
# SOURCE_DATE_EPOCH gives one (binutils): one time for every generator, so
# that the installer and the zip hold the same programs. A time the
# environment gives is kept, for builds that are made reproducible so.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  set(ENV{SOURCE_DATE_EPOCH} "${CPACK_VORLANX_STRIP_TIME}")
endif()
