# The version header every program includes: quenmoor_version.h with QM_VERSION, made from the
# version of the top-level project (also by the Windows cross build, which reads it from the
# host build). Rewritten only when the version changes.
function(qm_write_version_header version directory)
  file(CONFIGURE OUTPUT ${directory}/quenmoor_version.h CONTENT
"// Made by the build from the project version. Do not edit.
#pragma once
#define QM_VERSION \"@version@\"
" @ONLY)
endfunction()

# For the builds configured on their own against a host build (Windows, web): sets QM_VERSION
# to the version the host build was configured with, writes the version header into
# <build>/generated/version and adds that to the include path.
macro(qm_version_from_host_build host_build)
  load_cache(${host_build} READ_WITH_PREFIX QM_HOST_ CMAKE_PROJECT_VERSION)
  if(NOT QM_HOST_CMAKE_PROJECT_VERSION)
    message(FATAL_ERROR "no project version in ${host_build}/CMakeCache.txt")
  endif()
  set(QM_VERSION ${QM_HOST_CMAKE_PROJECT_VERSION})
  qm_write_version_header(${QM_VERSION} ${CMAKE_BINARY_DIR}/generated/version)
  include_directories(${CMAKE_BINARY_DIR}/generated/version)
endmacro()
