# orvelane_check_service_origin(<out-var> <origin>)
#
# Checks the origin of the school-management service as a user gives it
# (ORVELANE_SERVICE_ORIGIN) and sets <out-var> to the origin that the program
# is built against: the same text with a single trailing "/" dropped, so that
# joining it with "/tarvin/" gives one slash. Anything else stops the configure
# step: the address is compiled into the program, and the URL parser at run
# time takes much that the web engine cannot open (an empty host, a blank in a
# host, other schemes, "[:]", "999.1.1.1"), so the host is held here to what
# both take as written: an IPv4 address, an IPv6 address, or a name of DNS
# labels.

# The shell's local app host, from its plain-web origin among the shell's names.
set(_orvelane_shell_names "${CMAKE_CURRENT_LIST_DIR}/../shell/core/names.h")
file(STRINGS "${_orvelane_shell_names}" _orvelane_local_web_origin REGEX "kLocalWebOrigin = \"")
if(NOT _orvelane_local_web_origin MATCHES "\"https?://([^\":/]+)\"")
  message(FATAL_ERROR "The local app origin kLocalWebOrigin is not in ${_orvelane_shell_names}")
endif()
string(TOLOWER "${CMAKE_MATCH_1}" _orvelane_local_app_host)
if(NOT CMAKE_SCRIPT_MODE_FILE)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${_orvelane_shell_names}")
endif()

# Four decimal numbers from 0 to 255. No leading zero: the web engine would
# read "010" as octal, another address than the one written.
set(_orvelane_octet "(25[0-5]|2[0-4][0-9]|1[0-9][0-9]|[1-9]?[0-9])")
set(_orvelane_ipv4 "${_orvelane_octet}[.]${_orvelane_octet}[.]${_orvelane_octet}[.]${_orvelane_octet}")
set(_orvelane_h16 "[0-9A-Fa-f][0-9A-Fa-f]?[0-9A-Fa-f]?[0-9A-Fa-f]?")
set(_orvelane_groups "${_orvelane_h16}(:${_orvelane_h16})*")

# Sets <out> to whether <text> is an IPv6 address by the URI grammar (RFC 3986):
# eight groups of one to four hexadecimal digits, the last two of which may be
# an IPv4 address, with at most one "::" standing for one or more zero groups.
function(_orvelane_is_ipv6 out text)
  set(${out} FALSE PARENT_SCOPE)
  if(NOT text MATCHES "^[0-9A-Fa-f:.]+$")  # nothing else, a ";" least of all: it would split the text here
    return()
  endif()
  set(groups "${text}")
  if(text MATCHES "^(.*:)([^:]*[.][^:]*)$")
    set(head "${CMAKE_MATCH_1}")
    if(NOT CMAKE_MATCH_2 MATCHES "^${_orvelane_ipv4}$")
      return()
    endif()
    set(groups "${head}0:0")
  endif()
  string(FIND "${groups}" "::" at)
  if(at EQUAL -1)
    set(sides "${groups}")
    set(most 8)
  else()
    string(SUBSTRING "${groups}" 0 ${at} left)
    math(EXPR at "${at} + 2")
    string(SUBSTRING "${groups}" ${at} -1 right)
    set(sides "${left}" "${right}")
    set(most 7)
  endif()
  set(count 0)
  foreach(side IN LISTS sides)
    if(side STREQUAL "" AND NOT at EQUAL -1)
      continue()
    endif()
    if(NOT side MATCHES "^${_orvelane_groups}$")
      return()
    endif()
    string(REGEX REPLACE "[^:]" "" colons "${side}")
    string(LENGTH "${colons}" colons)
    math(EXPR count "${count} + ${colons} + 1")
  endforeach()
  if((at EQUAL -1 AND count EQUAL 8) OR (NOT at EQUAL -1 AND count LESS_EQUAL 7))
    set(${out} TRUE PARENT_SCOPE)
  endif()
endfunction()

# Sets <out> to the reason why <host> is no host the program opens as written,
# or to "" when it is one.
function(_orvelane_host_reason out host)
  string(ASCII 1 first)
  string(ASCII 127 last)
  set(label "[A-Za-z0-9]([A-Za-z0-9-]*[A-Za-z0-9])?")
  set(other "has a host other than an IPv4 address, a bracketed IPv6 address or a name of DNS labels \
(letters, digits and \"-\" inside, 1 to 63 characters each) joined by dots, 253 characters at most")
  string(TOLOWER "${host}" lower)
  string(REGEX REPLACE "[.]$" "" lower "${lower}")
  set(reason "")
  if(host STREQUAL "")
    set(reason "has no host")
  elseif(NOT host MATCHES "^[${first}-${last}]*$")
    set(reason "has a host with characters beyond ASCII: write the host in ASCII, a name in its xn-- form \
(for example xn--cole-9oa.example for école.example)")
  elseif(lower STREQUAL _orvelane_local_app_host)
    set(reason "names the local app host ${_orvelane_local_app_host}, under which the program serves its own \
pages; the service is never there")
  elseif(host MATCHES "^\\[(.*)\\]$")
    _orvelane_is_ipv6(ipv6 "${CMAKE_MATCH_1}")
    if(NOT ipv6)
      set(reason "has a bracketed host that is not an IPv6 address")
    endif()
  elseif(host MATCHES "(^|[.])([0-9]+|0[Xx][0-9A-Fa-f]*)$")
    # The web engine reads a host that ends in a number as an IPv4 address.
    if(NOT host MATCHES "^${_orvelane_ipv4}$")
      set(reason "has a host that ends in a number but is not an IPv4 address of four numbers from 0 to 255 \
(without leading zeros)")
    endif()
  elseif(NOT host MATCHES "^${label}([.]${label})*$")
    set(reason "${other}")
  else()
    string(LENGTH "${host}" length)
    string(REPLACE "." ";" labels "${host}")
    foreach(one IN LISTS labels)
      string(LENGTH "${one}" label_length)
      if(label_length GREATER 63 OR length GREATER 253)
        set(reason "${other}")
      endif()
    endforeach()
  endif()
  set(${out} "${reason}" PARENT_SCOPE)
endfunction()

function(orvelane_check_service_origin out origin)
  set(form "it takes the form http://host or https://host, with an optional :port \
and nothing after it (no user, path, query or fragment), for example https://scolaire.orvelane.fr")
  set(reason "")
  set(text "${origin}")
  if(origin MATCHES "^([Hh][Tt][Tt][Pp][Ss]?://)([^/?#]*)(.*)$")
    set(authority "${CMAKE_MATCH_2}")
    set(after "${CMAKE_MATCH_3}")
    if(after STREQUAL "/")
      set(after "")
      set(text "${CMAKE_MATCH_1}${authority}")
    endif()
    # The host, then the port: a bracketed address holds colons itself.
    if(authority MATCHES "^(\\[[^]]*\\])(.*)$")
      set(host "${CMAKE_MATCH_1}")
      set(has_port "${CMAKE_MATCH_2}")
    else()
      string(FIND "${authority}" ":" colon)
      string(SUBSTRING "${authority}" 0 ${colon} host)
      set(has_port "")
      if(colon GREATER -1)
        string(SUBSTRING "${authority}" ${colon} -1 has_port)
      endif()
    endif()
    if(has_port MATCHES "^:(.*)$")
      set(port "${CMAKE_MATCH_1}")
    elseif(NOT has_port STREQUAL "")
      set(host "${authority}")  # brackets followed by something other than a port
      set(has_port "")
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
  else()
    _orvelane_host_reason(reason "${host}")
    if(reason STREQUAL "" AND has_port AND
       (NOT port MATCHES "^[1-9][0-9]?[0-9]?[0-9]?[0-9]?$" OR port GREATER 65535))
      set(reason "has a port other than a number from 1 to 65535")
    endif()
  endif()

  if(NOT reason STREQUAL "")
    message(FATAL_ERROR "ORVELANE_SERVICE_ORIGIN \"${origin}\" ${reason}; ${form}.")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()
