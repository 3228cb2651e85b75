# orvelane_check_service_origin(<out-var> <origin>)
#
# Checks the origin of the school-management service as a user gives it
# (ORVELANE_SERVICE_ORIGIN) and sets <out-var> to the origin that the program
# is built against: the same text with a single trailing "/" dropped, so that
# joining it with "/tarvin/" gives one slash. Anything else stops the configure
# step: the address is compiled into the program, and the URL parser at run
# time takes much that no browser can open (an empty host, a blank in a host,
# other schemes).
function(orvelane_check_service_origin out origin)
  set(form "it takes the form http://host or https://host, with an optional :port \
and nothing after it (no user, path, query or fragment), for example https://scolaire.orvelane.fr")
  set(reason "")
  set(text "${origin}")
  set(label "[A-Za-z0-9]([A-Za-z0-9-]*[A-Za-z0-9])?")
  if(origin MATCHES "^([Hh][Tt][Tt][Pp][Ss]?://)([^/?#]*)(.*)$")
    set(authority "${CMAKE_MATCH_2}")
    set(after "${CMAKE_MATCH_3}")
    if(after STREQUAL "/")
      set(after "")
      set(text "${CMAKE_MATCH_1}${authority}")
    endif()
    # The host, then the port: a bracketed address may hold colons itself.
    set(host "${authority}")
    set(has_port "")
    if(authority MATCHES "^(\\[[^]]*\\]|[^:]*)(:(.*))$")
      set(host "${CMAKE_MATCH_1}")
      set(has_port "${CMAKE_MATCH_2}")
      set(port "${CMAKE_MATCH_3}")
    endif()
  endif()
  if(NOT text MATCHES "^[Hh][Tt][Tt][Pp][Ss]?://")
    set(reason "does not begin with http:// or https://")
  elseif(authority MATCHES "@")
    set(reason "carries user information")
  elseif(after MATCHES "#")
    set(reason "carries a fragment")
  elseif(after MATCHES "[?]")
    set(reason "carries a query")
  elseif(NOT after STREQUAL "")
    set(reason "carries a path")
  elseif(host STREQUAL "")
    set(reason "has no host")
  elseif(NOT host MATCHES "^${label}([.]${label})*$" AND NOT host MATCHES "^\\[[0-9A-Fa-f:.]+\\]$")
    set(reason "has a host other than names of letters, digits and \"-\" joined by dots, or a bracketed address")
  elseif(has_port AND (NOT port MATCHES "^[1-9][0-9]?[0-9]?[0-9]?[0-9]?$" OR port GREATER 65535))
    set(reason "has a port other than a number from 1 to 65535")
  endif()

  if(NOT reason STREQUAL "")
    message(FATAL_ERROR "ORVELANE_SERVICE_ORIGIN \"${origin}\" ${reason}; ${form}.")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()
