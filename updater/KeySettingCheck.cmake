# orv_check_key_setting(NAME): the setting NAME must be empty or hold Ed25519 public keys, each the
# base64 of its 32 raw bytes (43 characters, the last carrying 2 bits, and one "="), separated by
# ","; anything else stops the configuration with a message that names the setting. The whole
# value is matched at once, so that no ";" in it is taken for CMake's list separator.
function(orv_check_key_setting name)
    set(value "${${name}}")
    if(value STREQUAL "")
        return()
    endif()
    string(REPEAT "[A-Za-z0-9+/]" 42 head)
    set(key "${head}[AEIMQUYcgkosw048]=")
    if(value MATCHES "^${key}(,${key})*$")
        return()
    endif()
    set(hint "")
    if(value MATCHES ";")
        set(hint " (\";\" does not separate keys: use \",\")")
    endif()
    message(FATAL_ERROR "${name} must be empty or Ed25519 public keys (base64 of 32 bytes, 44 "
                        "characters each) separated by \",\", without blanks; '${value}' is "
                        "not${hint}")
endfunction()
