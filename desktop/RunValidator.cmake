# SPDX-License-Identifier: GPL-3.0-or-later
# cmake "-DCOMMAND=validator;args..." -P RunValidator.cmake
# Passes when the validator succeeds and reports no issue at all: no error,
# warning, hint, information or pedantic note.
execute_process(COMMAND ${COMMAND} RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
set(report "${out}${err}")
string(REGEX REPLACE "[^\n]*Validation was successful[^\n]*\n?" "" issues "${report}")
string(STRIP "${issues}" issues)
if(NOT code EQUAL 0 OR NOT issues STREQUAL "")
  message(FATAL_ERROR "exit code ${code}\n${report}")
endif()
