# Runs the include check on the fixture tree, whose lowest layer includes a header of the layer
# above it: the check must fail and name that include, and only that one (top reaches low
# through high, which is allowed).
execute_process(COMMAND ${CHECKER} ${LAYERS} RESULT_VARIABLE rc OUTPUT_VARIABLE out
                ERROR_VARIABLE err)
if(NOT rc EQUAL 1)
  message(FATAL_ERROR "exit status ${rc}, not 1:\n${out}${err}")
endif()
if(NOT out MATCHES "low/low\\.h:3: #include \"high/high\\.h\": low does not depend on high")
  message(FATAL_ERROR "the upward include is not reported:\n${out}")
endif()
if(out MATCHES "high\\.h:|top\\.cpp:")
  message(FATAL_ERROR "an allowed include is reported:\n${out}")
endif()
