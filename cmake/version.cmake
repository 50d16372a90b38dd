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
