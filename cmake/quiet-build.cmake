# QM_QUIET_BUILD: no message per compiled file, bitmap or sound and none per finished target, so
# that a build prints only what its tools report (warnings, errors). scripts/build turns it on
# and prints one line per step itself; VERBOSE=1 there turns it off again.
option(QM_QUIET_BUILD "Print no message per build rule or target (warnings still show)" OFF)
if(QM_QUIET_BUILD)
  set_property(GLOBAL PROPERTY RULE_MESSAGES OFF)
  set_property(GLOBAL PROPERTY TARGET_MESSAGES OFF)
else()
  set_property(GLOBAL PROPERTY RULE_MESSAGES ON)
  set_property(GLOBAL PROPERTY TARGET_MESSAGES ON)
endif()
