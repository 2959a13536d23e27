# Settings of the build that name the game's own deployment: its web site, the maintainers whose
# signatures the program trusts, and the moderation contact. The defaults are placeholders that
# reach nothing and trust no one; a release build sets all three. Only public keys go here: no
# private key belongs in the repository or the build tree.
set(ROVAN_SITE_ADDRESS "https://rovan.invalid" CACHE STRING
    "The game's web site: https:// and a host (and port), no trailing slash")
set(ROVAN_MAINTAINER_KEYS "" CACHE STRING
    "Trusted maintainers' Ed25519 public keys, 64 lower-case hex digits each, separated by ; or ,")
set(ROVAN_CONTACT_EMAIL "moderation@rovan.invalid" CACHE STRING
    "The e-mail address for moderation questions and mailed maps")
# The interval service the rider may link: its name in messages, its web site and its API's base.
# The API key travels as Basic authorisation, so both addresses are https.
set(ROVAN_INTERVAL_SERVICE_NAME "Interval Service" CACHE STRING
    "The interval service's display name: letters, digits, spaces, '.', '_' and '-'")
set(ROVAN_INTERVAL_SERVICE_SITE "https://intervals.invalid" CACHE STRING
    "The interval service's web site: https:// and a host (and port), no trailing slash")
set(ROVAN_INTERVAL_SERVICE_API "https://intervals.invalid" CACHE STRING
    "The interval service's API base: https:// and a host (and port), no trailing slash")
# The plan service's sign-in and API hosts in its sandbox and production environments. The access
# token travels as a bearer token, so all four are https.
set(ROVAN_PLAN_SERVICE_SANDBOX_OAUTH "https://oauth.sandbox.plans.invalid" CACHE STRING
    "The plan service's sandbox sign-in host: https:// and a host (and port), no trailing slash")
set(ROVAN_PLAN_SERVICE_SANDBOX_API "https://api.sandbox.plans.invalid" CACHE STRING
    "The plan service's sandbox API host: https:// and a host (and port), no trailing slash")
set(ROVAN_PLAN_SERVICE_PRODUCTION_OAUTH "https://oauth.plans.invalid" CACHE STRING
    "The plan service's production sign-in host: https:// and a host (and port), no trailing slash")
set(ROVAN_PLAN_SERVICE_PRODUCTION_API "https://api.plans.invalid" CACHE STRING
    "The plan service's production API host: https:// and a host (and port), no trailing slash")

# Checked here so that nothing but these plain forms reaches the generated C++ text.
if(NOT ROVAN_SITE_ADDRESS MATCHES "^https://[A-Za-z0-9.-]+(:[0-9]+)?$")
  message(FATAL_ERROR "ROVAN_SITE_ADDRESS must be https:// followed by a host (and port), no path: "
                      "'${ROVAN_SITE_ADDRESS}'")
endif()
# A port no address can reach would make every link to the site, or every request to a service,
# refused: each address that names one names it within 1 to 65535.
function(rovan_check_port _setting)
  if(${_setting} MATCHES ":0*([0-9]+)$")
    string(LENGTH "${CMAKE_MATCH_1}" _port_digits)
    if(_port_digits GREATER 5 OR CMAKE_MATCH_1 LESS 1 OR CMAKE_MATCH_1 GREATER 65535)
      message(FATAL_ERROR "${_setting} names a port outside 1 to 65535: '${${_setting}}'")
    endif()
  endif()
endfunction()
rovan_check_port(ROVAN_SITE_ADDRESS)
foreach(_setting ROVAN_INTERVAL_SERVICE_SITE ROVAN_INTERVAL_SERVICE_API
                 ROVAN_PLAN_SERVICE_SANDBOX_OAUTH ROVAN_PLAN_SERVICE_SANDBOX_API
                 ROVAN_PLAN_SERVICE_PRODUCTION_OAUTH ROVAN_PLAN_SERVICE_PRODUCTION_API)
  if(NOT ${_setting} MATCHES "^https://[A-Za-z0-9.-]+(:[0-9]+)?$")
    message(FATAL_ERROR "${_setting} must be https:// followed by a host (and port), no path: "
                        "'${${_setting}}'")
  endif()
  rovan_check_port(${_setting})
endforeach()
if(NOT ROVAN_INTERVAL_SERVICE_NAME MATCHES "^[A-Za-z0-9][A-Za-z0-9 ._-]*$")
  message(FATAL_ERROR "ROVAN_INTERVAL_SERVICE_NAME may hold only letters, digits, spaces, '.', '_' "
                      "and '-': '${ROVAN_INTERVAL_SERVICE_NAME}'")
endif()
if(NOT ROVAN_CONTACT_EMAIL MATCHES "^[A-Za-z0-9._%+-]+@[A-Za-z0-9.-]+$")
  message(FATAL_ERROR "ROVAN_CONTACT_EMAIL must be an e-mail address: '${ROVAN_CONTACT_EMAIL}'")
endif()
string(REPLACE "," ";" _rovan_keys "${ROVAN_MAINTAINER_KEYS}")
set(ROVAN_MAINTAINER_KEY_COUNT 0)
set(ROVAN_MAINTAINER_KEY_LIST "")
foreach(_key IN LISTS _rovan_keys)
  string(STRIP "${_key}" _key)
  if(_key STREQUAL "")
    continue()
  endif()
  string(LENGTH "${_key}" _length)
  if(NOT _length EQUAL 64 OR NOT _key MATCHES "^[0-9a-f]+$")
    message(FATAL_ERROR "ROVAN_MAINTAINER_KEYS: '${_key}' is not 64 lower-case hex digits")
  endif()
  math(EXPR ROVAN_MAINTAINER_KEY_COUNT "${ROVAN_MAINTAINER_KEY_COUNT} + 1")
  string(APPEND ROVAN_MAINTAINER_KEY_LIST "\n    \"${_key}\",")
endforeach()

configure_file(${PROJECT_SOURCE_DIR}/cmake/BuildSettings.hpp.in
               ${PROJECT_BINARY_DIR}/generated/RovanCore/Platform/BuildSettings.hpp @ONLY)
