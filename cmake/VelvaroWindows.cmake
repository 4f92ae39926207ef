# The Windows executable's resources and link settings, from one place:
#   velvaro_windows_executable(<target>)
# gives <target> the GUI subsystem, a 1 MiB main-thread stack reserve, and the resources compiled by
# windres from shell/windows/velvaro.rc.in: the icon group of shell/icons/icon.ico, the application
# manifest (Common Controls 6 only) and the version block. Name, version and company come from
# shell/context/configuration.json, the file the application context is generated from.
if(NOT WIN32)
  return()
endif()
enable_language(RC)

set(VELVARO_WINDOWS_DIR "${PROJECT_SOURCE_DIR}/shell/windows")

file(READ "${PROJECT_SOURCE_DIR}/shell/context/configuration.json" _velvaro_config)
string(JSON VELVARO_PRODUCT_NAME GET "${_velvaro_config}" product_name)
string(JSON VELVARO_PRODUCT_VERSION GET "${_velvaro_config}" version)
string(JSON VELVARO_IDENTIFIER GET "${_velvaro_config}" identifier)
unset(_velvaro_config)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             "${PROJECT_SOURCE_DIR}/shell/context/configuration.json")

function(velvaro_windows_executable target)
  # The maker is the middle part of the reverse-domain identifier ("app.velvaro.desktop").
  string(REPLACE "." ";" id_parts "${VELVARO_IDENTIFIER}")
  list(GET id_parts 1 company)
  if(NOT VELVARO_PRODUCT_VERSION MATCHES "^([0-9]+)\\.([0-9]+)\\.([0-9]+)$")
    message(FATAL_ERROR "version ${VELVARO_PRODUCT_VERSION} is not major.minor.patch")
  endif()

  set(VELVARO_RC_ICON "${PROJECT_SOURCE_DIR}/shell/icons/icon.ico")
  set(VELVARO_RC_MANIFEST "${VELVARO_WINDOWS_DIR}/velvaro.manifest")
  set(VELVARO_RC_PRODUCT "${VELVARO_PRODUCT_NAME}")
  set(VELVARO_RC_VERSION "${VELVARO_PRODUCT_VERSION}")
  set(VELVARO_RC_VERSION_COMMAS "${CMAKE_MATCH_1},${CMAKE_MATCH_2},${CMAKE_MATCH_3},0")
  set(VELVARO_RC_COMPANY "${company}")
  set(rc "${CMAKE_CURRENT_BINARY_DIR}/${target}_resources.rc")
  configure_file("${VELVARO_WINDOWS_DIR}/velvaro.rc.in" "${rc}" @ONLY)
  set_source_files_properties("${rc}" PROPERTIES OBJECT_DEPENDS "${VELVARO_RC_ICON};${VELVARO_RC_MANIFEST}")

  target_sources(${target} PRIVATE "${rc}")
  # GUI subsystem: no console window.
  set_target_properties(${target} PROPERTIES WIN32_EXECUTABLE ON)
  target_link_options(${target} PRIVATE "LINKER:--stack,1048576")
endfunction()

# velvaro_windows_installer(<target> [OUTPUT_NAME <file>]) builds, beside <target>'s build folder
# output, the per-user installer (shell/windows/installer.nsi, Debian's makensis) that installs
# <target>'s executable as velvaro.exe. Default name: <package name>-<version>-setup.exe. The
# installer's path is in <target>'s property VELVARO_INSTALLER.
find_program(VELVARO_MAKENSIS makensis REQUIRED)
file(READ "${PROJECT_SOURCE_DIR}/shell/context/configuration.json" _velvaro_config)
string(JSON VELVARO_PACKAGE_NAME GET "${_velvaro_config}" product package_name)
unset(_velvaro_config)

function(velvaro_windows_installer target)
  cmake_parse_arguments(arg "" "OUTPUT_NAME" "" ${ARGN})
  if(NOT arg_OUTPUT_NAME)
    set(arg_OUTPUT_NAME "${VELVARO_PACKAGE_NAME}-${VELVARO_PRODUCT_VERSION}-setup.exe")
  endif()
  string(REPLACE "." ";" id_parts "${VELVARO_IDENTIFIER}")
  list(GET id_parts 1 company)
  set(out "${CMAKE_CURRENT_BINARY_DIR}/${arg_OUTPUT_NAME}")
  set(script "${VELVARO_WINDOWS_DIR}/installer.nsi")
  set(icon "${PROJECT_SOURCE_DIR}/shell/icons/icon.ico")
  add_custom_command(
    OUTPUT "${out}"
    COMMAND "${VELVARO_MAKENSIS}" -V2 -WX -NOCD
            "-DPRODUCT_NAME=${VELVARO_PRODUCT_NAME}" "-DPRODUCT_VERSION=${VELVARO_PRODUCT_VERSION}"
            "-DIDENTIFIER=${VELVARO_IDENTIFIER}" "-DCOMPANY=${company}" "-DICON_FILE=${icon}"
            "-DEXE_FILE=$<TARGET_FILE:${target}>" "-DOUT_FILE=${out}" "${script}"
    DEPENDS ${target} "${script}" "${icon}"
    COMMENT "Building the installer ${arg_OUTPUT_NAME}"
    VERBATIM)
  add_custom_target(${target}_installer ALL DEPENDS "${out}")
  set_target_properties(${target} PROPERTIES VELVARO_INSTALLER "${out}")
endfunction()
