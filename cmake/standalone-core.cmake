# Included by the front-end builds configured on their own against a host build (Windows, web),
# once QM_ROOT names the checkout: the language level, warnings and quiet build of the
# top-level project, and the portable core qm_core from the same sources as the host build.
set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)
if(NOT CMAKE_BUILD_TYPE)
  set(CMAKE_BUILD_TYPE Release)
endif()
add_compile_options(-Wall -Wextra -Wpedantic)
include_directories(${QM_ROOT})
include(${QM_ROOT}/cmake/quiet-build.cmake)

set(QM_CORE_ROOT ${QM_ROOT})
include(${QM_ROOT}/cmake/core-libraries.cmake)
