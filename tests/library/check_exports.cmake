# Checks the dynamic symbol table of libvesku_dll.so: the six setters, the
# message-handler setter and the variance-component exports (TriangleModels
# included) are defined, and
# every defined symbol is one of the library's exports.
execute_process(COMMAND nm -D --defined-only ${LIB}
                OUTPUT_VARIABLE _out RESULT_VARIABLE _rc)
if(NOT _rc EQUAL 0)
    message(FATAL_ERROR "nm failed on ${LIB}")
endif()
file(READ ${EXPORTS} _script)
string(REGEX MATCHALL "[A-Za-z_][A-Za-z0-9_]*;" _names "${_script}")
set(_allowed)
foreach(n ${_names})
    string(REPLACE ";" "" n "${n}")
    list(APPEND _allowed ${n})
endforeach()
string(REPLACE "\n" ";" _lines "${_out}")
set(_defined)
foreach(line ${_lines})
    if(line MATCHES "^[0-9a-fA-F]* *[A-Za-z] (.+)$")
        set(sym ${CMAKE_MATCH_1})
        list(APPEND _defined ${sym})
        list(FIND _allowed ${sym} _i)
        if(_i LESS 0)
            message(FATAL_ERROR "internal symbol exported: ${sym}")
        endif()
    endif()
endforeach()
foreach(req getBuf16 getOptpar getModel getCovpar getFilename_output getError SetMessageHandler
            VarianceComponent VarianceCompErr PrincipalPhenotype VCBivariate VCBivarError Bivariate MarkerSegr MarkerSegrErr
            InitLinkage MarkerLinkage
            TriangleModels)
    list(FIND _defined ${req} _i)
    if(_i LESS 0)
        message(FATAL_ERROR "export missing: ${req}")
    endif()
endforeach()
message(STATUS "exports: ${_defined}")
